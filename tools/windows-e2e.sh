#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows program end to end under wine: the command line from a pipe, a name in the OEM
# code page from the command line, a batch file and on the console, then the editor in tmux (a
# switch changed, F1, Ctrl-C, Esc, Alt+1, F10), with the file's bytes checked against the same
# change made by --set. Expects WINEPREFIX with a running server (tools/check-windows.sh sets it up).
# Usage: tools/windows-e2e.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?build directory}" && pwd)
run=$PWD/tools/wine-run.sh
exe=$build/candlyte-config.exe
work=$(mktemp -d /tmp/candlyte-windows-e2e-XXXXXX)
session=candlyte-windows-e2e-$$
fail() {
  echo "windows-e2e: FAILED: $*" >&2
  tmux capture-pane -p -t "$session" 2>/dev/null >&2 || true
  exit 1
}
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -rf "$work" ${c_root:+"$c_root"}
}
trap cleanup EXIT
passed=0

"$run" "$build/make-demo-bbs.exe" "$work/cli" >/dev/null || fail "make-demo-bbs.exe"
cp -r "$work/cli" "$work/editor"

# The command line, from a pipe.
cd "$work/cli"
[ "$("$run" "$exe" --get CLEAR_SCREEN </dev/null 2>/dev/null | tr -d '\r')" = "Yes" ] || fail "--get before --set"
"$run" "$exe" --set CLEAR_SCREEN=No </dev/null >/dev/null 2>&1 || fail "--set exit code"
[ "$("$run" "$exe" --get clear_screen </dev/null 2>/dev/null | tr -d '\r')" = "No" ] || fail "--get after --set"
"$run" "$exe" --show </dev/null 2>/dev/null | tr -d '\r' | grep -qx "CLEAR_SCREEN=No" || fail "--show"
set +e
"$run" "$exe" --set HEADER_STYLE=12 </dev/null >/dev/null 2>&1
code=$?
set -e
[ $code -eq 1 ] || fail "an invalid --set gave exit code $code, not 1"
"$run" "$exe" --no-such-option </dev/null >/dev/null 2>&1 && fail "a usage error gave exit code 0"
# A pipe whose reader has gone (more, quit early) is said as such, not as "invalid argument".
{ set +e; "$run" "$exe" --show </dev/null 2>"$work/pipe.err"; echo $? >"$work/pipe.code"; } | true
[ "$(cat "$work/pipe.code")" = 1 ] && grep -q "could not be written to standard output: broken pipe" "$work/pipe.err" ||
  fail "--show into a pipe whose reader has gone: exit $(cat "$work/pipe.code"), $(cat "$work/pipe.err")"
passed=$((passed + 6))

# A drive mapped to a directory written with its drive letter, as a Windows sysop writes it:
# a tree whose CONFIG.DAT names Q:\WWIV\GFILES\ and Q:\WWIV\DATA\ on a machine without Q:.
"$run" "$build/make-demo-bbs.exe" --gfiles-dir 'Q:\WWIV\GFILES\' --data-dir 'Q:\WWIV\DATA\' "$work/q/BBS" >/dev/null ||
  fail "make-demo-bbs.exe --gfiles-dir"
"$run" "$build/make-demo-bbs.exe" "$work/q/WWIV" >/dev/null || fail "make-demo-bbs.exe"
q_dos="Z:${work//\//\\}\\q"
mapped() {  # what the check says of the tree's files, run from a directory with the given arguments
  local from=$1
  shift
  (cd "$from" && "$run" "$exe" "$@" --check </dev/null 2>&1 | tr -d '\r') >"$work/q.out" || true
  grep -qxF 'ok   Q:\WWIV\DATA\USER.LST, record 1' "$work/q.out" &&
    grep -qxF 'ok   ASCII_PATH Q:\WWIV\GFILES' "$work/q.out" || fail "--check $*: $(cat "$work/q.out")"
}
mapped "$work/q/BBS" --drive "Q=$q_dos\\"
mapped "$work/q/BBS" --drive "Q=$q_dos"
mapped "$work/q/BBS" --drive="q=$q_dos\\."
mapped "$work/q/BBS" --drive "Q=.."
mapped "$WINEPREFIX/drive_c" --drive "Q=$q_dos\\" --bbsdir "$q_dos\\BBS"  # from C:\
mapped "$work/q" --drive "Q=Z:" --bbsdir BBS  # on drive Z: its current directory
set +e
(cd "$work/q/BBS" && "$run" "$exe" --drive "Q=$q_dos\\nonexist" --check </dev/null >"$work/q.out" 2>"$work/q.err")
code=$?
set -e
[ $code -eq 1 ] && [ ! -s "$work/q.out" ] &&
  [ "$(tr -d '\r' <"$work/q.err")" = $'\n'"Drive Q: cannot stand for $q_dos\\nonexist: no such file or directory." ] ||
  fail "--drive to a directory that is not there (exit code $code): $(cat "$work/q.out" "$work/q.err")"
passed=$((passed + 7))

# Waiting for the screen in tmux, and what it shows.
within() {  # seconds, then a command: true once the command is, tried every 0.1 s
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
screen() { tmux -u capture-pane -p -t "$session" 2>/dev/null; }  # as UTF-8, whatever the locale
has_text() { screen | grep -qF -- "$1"; }
lacks_text() { ! has_text "$1"; }
has_match() { screen | grep -qE -- "$1"; }  # an extended regex
ended() { [ -s "$work/exit" ]; }
file_has() { tr -d '\r' <"$work/editor/WWIV.INI" | grep -qE "$1"; }  # a line, as an extended regex
wait_for() { within "$2" has_text "$1"; }  # text, seconds

# A name in the OEM code page, as a sysop types it: GFILES\ÄRGER (Ä is 0x8E in code page 437,
# the one the BBS's files use) set from the command line and from a batch file, read back
# redirected (the byte) and on the console (the letter). Wine takes the Unix names and words
# in UTF-8.
export LANG=C.UTF-8
cp -r "$work/cli" "$work/oem"
cd "$work/oem"
mkdir "GFILES/ÄRGER"
oem_line=$'ANSI_PATH           =GFILES\\\x8eRGER\r'
"$run" "$exe" --set 'ANSI_PATH=GFILES\ÄRGER' </dev/null >/dev/null 2>&1 || fail "--set of a directory named with Ä"
LC_ALL=C grep -qaxF "$oem_line" WWIV.INI || fail "WWIV.INI does not hold the OEM name GFILES\\<8E>RGER"
[ "$("$run" "$exe" --get ANSI_PATH </dev/null 2>/dev/null | od -An -tx1 | tr -d ' \n')" = \
  "$(printf 'GFILES\\\x8eRGER\r\n' | od -An -tx1 | tr -d ' \n')" ] || fail "--get redirected is not the OEM bytes"
"$run" "$exe" --set ANSI_PATH=GFILES </dev/null >/dev/null 2>&1 || fail "--set ANSI_PATH=GFILES"
printf '@"%s" --set ANSI_PATH=GFILES\\\x8eRGER\r\n' "Z:${exe//\//\\}" >oemname.bat
"$run" cmd /c oemname.bat </dev/null >/dev/null 2>&1 || fail "--set from a batch file with the byte 0x8E"
LC_ALL=C grep -qaxF "$oem_line" WWIV.INI || fail "the batch file's --set did not write GFILES\\<8E>RGER"
# Taken in capitals as DOS takes a typed name: the code page's a with diaeresis is its Ä.
"$run" "$exe" --set ANSI_PATH=GFILES </dev/null >/dev/null 2>&1 || fail "--set ANSI_PATH=GFILES"
"$run" "$exe" --set 'ANSI_PATH=gfiles\ärger' </dev/null >/dev/null 2>&1 || fail "--set of gfiles\\ärger"
LC_ALL=C grep -qaxF "$oem_line" WWIV.INI || fail "--set of gfiles\\ärger did not store GFILES\\<8E>RGER"
# A character code page 437 lacks is refused, not turned into '?' and another name.
set +e
"$run" "$exe" --set 'ANSI_PATH=GFILES\ĀRGER' </dev/null >/dev/null 2>"$work/oem.err"
code=$?
set -e
[ $code -eq 2 ] || fail "a word with a character outside code page 437 gave exit code $code, not 2"
grep -q "cannot hold" "$work/oem.err" || fail "no message for a character outside code page 437"
tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work/oem' && LANG=C.UTF-8 '$run' '$exe' --get ANSI_PATH; echo \"ended \$?\"; sleep 30"
within 20 has_text "ended 0" || fail "--get on the console did not end"
has_text 'GFILES\ÄRGER' || fail "--get on the console does not show GFILES\\ÄRGER"
tmux kill-session -t "$session"
passed=$((passed + 6))

# The editor in an 80 x 25 window.
cd "$work/editor"
tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work/editor' && '$run' '$exe'; echo \$? > '$work/exit'; sleep 30"
wait_for "Candlyte Config v1.04" 30 || fail "the editor did not show its title"
tmux send-keys -t "$session" Down Down Down Down
wait_for "Do you want to clear the screen" 10 || fail "Down did not reach Clear Screen"
tmux send-keys -t "$session" Space
within 10 has_match "Clear Screen +No" || fail "Space did not turn Clear Screen off"
tmux send-keys -t "$session" F1
within 10 cmp -s "$work/editor/WWIV.INI" "$work/cli/WWIV.INI"
cmp "$work/editor/WWIV.INI" "$work/cli/WWIV.INI" || fail "after F1 WWIV.INI is not what --set wrote"
passed=$((passed + 3))
# Ctrl-C is a key in the editor: it neither ends it nor takes the console away.
tmux send-keys -t "$session" C-c
sleep 1
[ ! -s "$work/exit" ] || fail "Ctrl-C ended the editor (exit code $(cat "$work/exit"))"
# Esc asks before leaving; N stays.
tmux send-keys -t "$session" Escape
wait_for "Exit to DOS (Y/N)?" 10 || fail "Esc did not ask to exit"
tmux send-keys -t "$session" n
within 10 lacks_text "Exit to DOS" || fail "N did not take the exit question away"
[ ! -s "$work/exit" ] || fail "N after Esc ended the editor"
passed=$((passed + 2))
# Alt+1 saves, as F1 does.
tmux send-keys -t "$session" Space
tmux send-keys -t "$session" M-1
within 10 file_has "^CLEAR_SCREEN +=Yes$" || fail "Alt+1 did not save Clear Screen Yes"
tmux send-keys -t "$session" Space M-1
within 10 file_has "^CLEAR_SCREEN +=No$" || fail "Alt+1 did not save Clear Screen No"
cmp "$work/editor/WWIV.INI" "$work/cli/WWIV.INI" || fail "after Alt+1 WWIV.INI is not what --set wrote"
passed=$((passed + 1))
tmux send-keys -t "$session" F10
within 10 ended
[ "$(cat "$work/exit" 2>/dev/null)" = "0" ] || fail "the editor's exit code: $(cat "$work/exit" 2>/dev/null)"
cmp "$work/editor/WWIV.INI" "$work/cli/WWIV.INI" || fail "after F10 WWIV.INI changed"
passed=$((passed + 1))
# /INSTALL on a tree whose directory has a long name with a blank: the logon event names the
# lister by its short (8.3) path, which the DOS lister can be started by.
"$run" "$build/make-demo-bbs.exe" "$work/Long BBS Folder" >/dev/null || fail "make-demo-bbs.exe"
cd "$work/Long BBS Folder"
"$run" "$exe" /INSTALL --yes </dev/null >/dev/null 2>&1 || fail "/INSTALL exit code"
event=$(grep -ao '[A-Z]:[^ ]*CANDLYTE\.EXE L' CONFIG.DAT | head -1)
[ -n "$event" ] || fail "no logon event in CONFIG.DAT"
IFS='\' read -r -a parts <<<"${event% L}"
for part in "${parts[@]:1}"; do
  [[ $part =~ ^[^.\ ]{1,8}(\.[^.\ ]{1,3})?$ ]] || fail "the logon event $event has a component that is not 8.3: $part"
done
# A chain there: the event kept (K) is run by a batch of ours, named by its short path too.
"$run" "$build/make-demo-bbs.exe" --logon-event 'C:\DOOR.BAT %1' "$work/Chain Long Folder" >/dev/null ||
  fail "make-demo-bbs.exe --logon-event"
cd "$work/Chain Long Folder"
"$run" "$exe" /INSTALL --chain </dev/null >/dev/null 2>&1 || fail "/INSTALL --chain exit code"
event=$(grep -ao '[A-Z]:[^ ]*CANDLY1\.BAT %1' CONFIG.DAT | head -1)
[ -n "$event" ] || fail "no chain batch in CONFIG.DAT's logon event"
IFS='\' read -r -a parts <<<"${event% %1}"
for part in "${parts[@]:1}"; do
  [[ $part =~ ^[^.\ ]{1,8}(\.[^.\ ]{1,3})?$ ]] || fail "the chain's logon event $event has a component that is not 8.3: $part"
done
passed=$((passed + 2))
# The installation's question on the console: Esc declines (the editor follows), Ctrl-C ends
# the program with exit code 1; neither touches CONFIG.DAT.
"$run" "$build/make-demo-bbs.exe" --logon-event DOOR.BAT "$work/asked" >/dev/null || fail "make-demo-bbs.exe --logon-event"
cp "$work/asked/CONFIG.DAT" "$work/asked.dat"
for key in Escape C-c; do
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work/asked' && '$run' '$exe' /INSTALL; echo \$? > '$work/exit'; sleep 30"
  wait_for "Change it?" 30 || fail "/INSTALL did not ask about the logon event"
  tmux send-keys -t "$session" "$key"
  if [ "$key" = Escape ]; then
    wait_for "Candlyte Config v1.04" 30 || fail "Esc at the question did not go on to the editor"
    tmux send-keys -t "$session" F10
    expected=0
  else
    expected=1
  fi
  within 10 ended
  [ "$(cat "$work/exit" 2>/dev/null)" = "$expected" ] ||
    fail "$key at the question: exit code $(cat "$work/exit" 2>/dev/null), not $expected"
  cmp -s "$work/asked/CONFIG.DAT" "$work/asked.dat" || fail "$key at the question changed CONFIG.DAT"
done
passed=$((passed + 2))

# A 5.x BBS: 64-bit Windows runs no DOS program, so LOGON_CMD is a batch file of ours that
# runs the lister through the emulator given with --emulator, here a stand-in that records
# how it was called and writes the lister's output as DOSBox would. The logon command is
# started as the BBS starts it (host-start.exe: CreateProcess, the line split by the system,
# a .bat handed to cmd, standard output a pipe). The trees lie on drive C: of the prefix
# (DOSBox keeps Z: for itself), in a directory whose name has a blank.
c_root=$(mktemp -d "$WINEPREFIX/drive_c/candlyte-e2e-XXXXXX")
c_dos="C:\\${c_root##*/}"
cp "$build/stand-in-emulator.exe" "$c_root/"
emulator="$c_dos\\stand-in-emulator.exe"
export CANDLYTE_STAND_IN_LOG="$c_dos\\emulator.log"
emulator_log="$c_root/emulator.log"
# LOGON_CMD of [WWIV] as the host reads it: the value ends at a ";".
logon_cmd() { tr -d '\r' <"$1/wwiv.ini" | sed -n 's/^LOGON_CMD *= *\([^;]*[^; ]\)\{0,1\} *\(;.*\)\{0,1\}$/\1/p'; }
# The logon command as the host runs it for node 1: %1 the chain file, %N the node.
logon() {  # tree (host path), tree (Windows path), logon command
  local line=${3//%1/$2\\e\\1\\temp\\chain.txt}
  line=${line//%N/1}
  rm -f "$emulator_log"
  "$run" "$build/host-start.exe" "$2" "$line" </dev/null 2>/dev/null
}
plain="$c_root/My BBS"
plain_dos="$c_dos\\My BBS"
"$run" "$build/make-demo-bbs.exe" --host5 "$plain_dos" >/dev/null || fail "make-demo-bbs.exe --host5"
cd "$plain"
cp wwiv.ini "$work/plain.ini"
cp config.dat "$work/plain.dat"
set +e
"$run" "$exe" --yes /INSTALL </dev/null >"$work/refused.out" 2>&1
code=$?
set -e
[ $code -eq 1 ] || fail "/INSTALL on a 5.x tree without --emulator gave exit code $code, not 1"
tr -d '\r' <"$work/refused.out" | grep -qF -- "a DOSBox, with --emulator C:\\path\\to\\dosbox.exe. Nothing was installed." ||
  fail "/INSTALL without --emulator did not say what to give: $(cat "$work/refused.out")"
cmp -s wwiv.ini "$work/plain.ini" && cmp -s config.dat "$work/plain.dat" && [ ! -e candlyte-logon.bat ] ||
  fail "/INSTALL without --emulator wrote something"
passed=$((passed + 1))
"$run" "$exe" --set PAUSE_SCREEN=No </dev/null >/dev/null 2>&1 || fail "--set PAUSE_SCREEN=No"
"$run" "$exe" --emulator "$emulator" --time-limit 10 --yes /INSTALL </dev/null >"$work/installed.out" 2>&1 ||
  fail "/INSTALL --emulator: $(cat "$work/installed.out")"
tr -d '\r' <"$work/installed.out" | grep -qx "Finished!" || fail "/INSTALL --emulator did not finish"
tr -d '\r' <"$work/installed.out" | grep -qF -- "A batch file cannot end DOSBox after a time: --time-limit has no effect here." ||
  fail "/INSTALL did not say that --time-limit has no effect: $(cat "$work/installed.out")"
cmd=$(logon_cmd "$plain")
# CreateProcess splits at blanks: the batch file by its short path, then the chain file.
[[ $cmd =~ ^C:\\[^\ ]+\\candlyte-logon\.bat\ %1$ ]] || fail "LOGON_CMD is '$cmd'"
tr -d '\r' <wwiv.ini | grep -qE '^SPAWNOPT\[LOGON\] *= *STDIO$' || fail "no SPAWNOPT[LOGON] = STDIO"
grep -q $'^REM candlyte-config logon script.*\r$' candlyte-logon.bat || fail "the batch file is not marked as ours, in CR LF"
passed=$((passed + 1))
out=$(logon "$plain" "$plain_dos" "$cmd" | od -An -tx1 | tr -d ' \n')
[ "$out" = "$(printf 'LISTER RAN\r\n' | od -An -tx1 | tr -d ' \n')" ] ||
  fail "the logon showed the bytes $out, not LISTER RAN CR LF alone"
for arg in -noconsole "mount c C:\\ " "call T:\\RUN.BAT" exit; do
  grep -qxF -- "$arg" "$emulator_log" || fail "the emulator was not given '$arg': $(cat "$emulator_log")"
done
grep -qiE '^mount t "C:\\.*candl.*"$' "$emulator_log" || fail "no mount of the run's directory: $(cat "$emulator_log")"
grep -qxF -- "-conf" "$emulator_log" || fail "the emulator was not given -conf"
# DOSBox's batch reaches the BBS directory by its short path: DOS names no blank.
grep -qE '^batch: CD \\[^ ]+$' "$emulator_log" || fail "the emulator's batch does not change to the BBS directory by its short path: $(cat "$emulator_log")"
passed=$((passed + 1))
"$run" "$exe" --check </dev/null >"$work/check.out" 2>&1 || fail "--check after /INSTALL: $(cat "$work/check.out")"
tr -d '\r' <"$work/check.out" | grep -qF "ok   logon script $plain_dos\\candlyte-logon.bat: runs the lister through DOSBox" ||
  fail "--check does not pass the batch file: $(cat "$work/check.out")"
# An emulator that is gone is said, with what to give: Windows has nowhere to look for another.
mv "$c_root/stand-in-emulator.exe" "$c_root/gone.exe"
set +e
"$run" "$exe" --check </dev/null >"$work/gone.out" 2>&1
code=$?
set -e
mv "$c_root/gone.exe" "$c_root/stand-in-emulator.exe"
[ $code -eq 1 ] && tr -d '\r' <"$work/gone.out" | grep -qF "FAIL logon event: The DOS emulator $emulator that candlyte-logon.bat runs is not there any more: give one with --emulator C:\\path\\to\\dosbox.exe" ||
  fail "--check with the emulator gone (exit code $code): $(cat "$work/gone.out")"
"$run" "$exe" --yes /UNINSTALL </dev/null >"$work/removed.out" 2>&1 || fail "/UNINSTALL: $(cat "$work/removed.out")"
[ ! -e candlyte-logon.bat ] && [ -z "$(logon_cmd "$plain")" ] || fail "/UNINSTALL left the batch file or LOGON_CMD"
passed=$((passed + 3))
# A chain: the sysop's logon command kept (--chain) runs first, with the values the host
# hands over, then the lister; /UNINSTALL gives the node its own command back.
chain="$c_root/Chain BBS"
chain_dos="$c_dos\\Chain BBS"
"$run" "$build/make-demo-bbs.exe" --host5 --logon-cmd 'mine.bat %1 %N' "$chain_dos" >/dev/null ||
  fail "make-demo-bbs.exe --logon-cmd"
cd "$chain"
printf '@ECHO MINE RAN %%*\r\n' >mine.bat
"$run" "$exe" --set PAUSE_SCREEN=No </dev/null >/dev/null 2>&1 || fail "--set PAUSE_SCREEN=No"
"$run" "$exe" --emulator "$emulator" --chain /INSTALL </dev/null >"$work/chained.out" 2>&1 ||
  fail "/INSTALL --chain: $(cat "$work/chained.out")"
cmd=$(logon_cmd "$chain")
[[ $cmd =~ ^C:\\[^\ ]+\\candlyte-logon\.bat\ 1\ \"%1\"\ \"%N\"$ ]] || fail "the chain's LOGON_CMD is '$cmd'"
out=$(logon "$chain" "$chain_dos" "$cmd" | tr -d '\r')
[ "$out" = "MINE RAN $chain_dos\\e\\1\\temp\\chain.txt 1"$'\n'"LISTER RAN" ] ||
  fail "the chain's logon showed '$out', not the kept command's line and then the lister's"
"$run" "$exe" --yes /UNINSTALL </dev/null >"$work/unchained.out" 2>&1 || fail "/UNINSTALL of the chain"
[ "$(logon_cmd "$chain")" = "mine.bat %1 %N" ] || fail "/UNINSTALL put back '$(logon_cmd "$chain")'"
out=$(logon "$chain" "$chain_dos" "$(logon_cmd "$chain")" | tr -d '\r')
[ "$out" = "MINE RAN $chain_dos\\e\\1\\temp\\chain.txt 1" ] || fail "after /UNINSTALL the logon showed '$out'"
passed=$((passed + 2))
echo "windows-e2e: $passed passed, 0 failed"
