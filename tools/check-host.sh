#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `make check-host`: the program on the real host BBS. Makes a BBS tree the way the host's
# release does (its three programs beside the zips of its data directories, then its own
# `wwivconfig --initialize` and sysop form), and checks there: /INSTALL refused with no DOS
# emulator on PATH and nothing changed; the editor starts; /INSTALL with a stand-in lister
# says "Finished!"; --check passes; a local logon and a telnet caller's logon run the lister
# and bring its output to the screen and to the caller. Then, on a second tree whose logon
# command ran a script of the sysop's: /INSTALL --chain, and a caller's logon runs the sysop's
# script, then the lister; /UNINSTALL puts the settings file back as it was but for our
# section, and a logon runs the sysop's script alone. One PASS or FAIL line a check.
#
# The host is not built here: build its bbs, wwivconfig and wwivutil as its own instructions
# say and name the directory holding them (or the host's build directory, where each lies in
# a folder of its name). --hand-logon sets a stand-in logon command of our own by hand and
# checks only the host's side of the logons (no second tree). --keep leaves the trees for a
# look afterwards.
#
# Usage: tools/check-host.sh [--hand-logon] [--keep] HOST_SRC HOST_BIN [BUILD_DIR]
#        (BUILD_DIR holds candlyte-config and host-caller; default build/normal)
set -uo pipefail

usage() {
  echo "check-host: $1" >&2
  echo "Usage: tools/check-host.sh [--hand-logon] [--keep] HOST_SRC HOST_BIN [BUILD_DIR]" >&2
  exit 2
}

hand=0
keep=0
args=()
for a in "$@"; do
  case "$a" in
    --hand-logon) hand=1 ;;
    --keep) keep=1 ;;
    -*) usage "unknown option $a" ;;
    *) args+=("$a") ;;
  esac
done
if [ ${#args[@]} -lt 2 ] || [ ${#args[@]} -gt 3 ]; then usage "HOST_SRC and HOST_BIN are needed"; fi
root=$(cd "$(dirname "$0")/.." && pwd)
src=$(cd "${args[0]}" 2>/dev/null && pwd) || usage "no host source at ${args[0]}"
bin=$(cd "${args[1]}" 2>/dev/null && pwd) || usage "no host programs at ${args[1]}"
build=$(cd "${args[2]:-$root/build/normal}" 2>/dev/null && pwd) || usage "no build at ${args[2]:-build/normal}"
prog=$build/candlyte-config
caller=$build/host-caller
if [ ! -x "$prog" ] || [ ! -x "$caller" ]; then usage "$build lacks candlyte-config or host-caller (make build)"; fi

# The host's programs: beside each other, or each in its folder of a host build directory.
host_program() {
  if [ -f "$bin/$1" ] && [ -x "$bin/$1" ]; then echo "$bin/$1"
  elif [ -f "$bin/$1/$1" ] && [ -x "$bin/$1/$1" ]; then echo "$bin/$1/$1"
  else usage "$bin holds no $1 (build the host first)"
  fi
}
host_programs=(bbs wwivconfig wwivutil)
declare -A host_path
for p in "${host_programs[@]}"; do host_path[$p]=$(host_program "$p") || exit 2; done
# What the release zips, each to be unpacked by wwivconfig --initialize.
data_dirs=(inifiles gfiles scripts data menus regions zip-city)
for d in "${data_dirs[@]}"; do
  [ -d "$src/install/$d" ] || usage "$src is not the host's source: no install/$d"
done
for t in tmux dosbox unzip cmake; do
  command -v "$t" >/dev/null || usage "$t is needed (tools/ensure-packages.sh host)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/check-host.XXXXXX")
tree=$tmp/bbs
export HOME=$tmp/home  # DOSBox's and the host's own files stay in here
mkdir -p "$tree" "$HOME"
tmux_socket=check-host-$$
tm() { tmux -L "$tmux_socket" -f /dev/null "$@"; }

# Every process running in or from the temporary directory, but this script's.
ours() {
  local p pid link
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
    for link in cwd exe; do
      case "$(readlink "$p/$link" 2>/dev/null)" in
        "$tmp"|"$tmp"/*) echo "$pid"; break ;;
      esac
    done
  done
}
end_ours() {
  local pids
  pids=$(ours)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086  # one pid a word
  kill -TERM $pids 2>/dev/null
  sleep 1
  pids=$(ours)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
}
cleanup() {
  tm kill-server 2>/dev/null
  end_ours
  if [ $keep -eq 1 ]; then echo "check-host: the trees are kept in $tmp (bbs, chain)"
  else rm -rf "$tmp"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

failures=0
pass() { echo "PASS $1"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
  if [ $# -gt 1 ] && [ -s "$2" ]; then sed 's/^/     | /' "$2" | tail -n 30; fi
}

# The screen's text; the host's own screens space some words with no-break spaces.
screen() { tm capture-pane -p -t "$1" 2>/dev/null | LC_ALL=C sed 's/\xc2\xa0/ /g'; }
# Waits up to $3 seconds for $2 on the screen of session $1.
wait_screen() {
  local end=$((SECONDS + $3))
  while [ $SECONDS -lt $end ]; do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.2
  done
  return 1
}
wait_file() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -s "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# Every entry of the tree (kind, mode, size, time, name) and the checksum of every file but
# the host's programs.
listing() {
  (cd "$tree" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort &&
    find . -type f ! -name bbs ! -name wwivconfig ! -name wwivutil -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
# The value of key $2 in the blocks named [$1] of wwiv.ini, as the host's 5.x reads it: names
# compared exactly, the last line of the key wins, the value ends at the first ';'. Fails when
# no line holds the key.
ini_value() {
  awk -v sec="[$1]" -v key="$2" '
    { sub(/\r$/, "") }
    /^\[/ { in_sec = ($0 == sec); next }
    in_sec && (i = index($0, "=")) > 0 {
      k = substr($0, 1, i - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (k != key) next
      v = substr($0, i + 1); if ((j = index(v, ";")) > 0) v = substr(v, 1, j - 1)
      gsub(/^[ \t]+|[ \t]+$/, "", v); value = v; found = 1
    }
    END { if (found) print value; exit !found }' "$tree/wwiv.ini"
}
# The lines bbs.log gained since it held $1 lines.
new_log_lines() { tail -n +"$(($1 + 1))" "$tree/logs/bbs.log" 2>/dev/null; }
log_lines() { if [ -f "$tree/logs/bbs.log" ]; then wc -l <"$tree/logs/bbs.log"; else echo 0; fi; }

# --- The tree, as the release makes it -----------------------------------------------------
make_tree() {
  local p d files
  for p in "${host_programs[@]}"; do cp "${host_path[$p]}" "$tree/$p" || return 1; done
  for d in "${data_dirs[@]}"; do
    # As the host's build zips them: every file, named from inside its directory.
    files=$(cd "$src/install/$d" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    # shellcheck disable=SC2086  # the host's data files have no blanks in their names
    (cd "$src/install/$d" && cmake -E tar cf "$tree/$d.zip" --format=zip -- $files) || return 1
  done
  (cd "$tree" && ./wwivconfig --initialize) >"$tmp/initialize.log" 2>&1 || return 1
  [ -f "$tree/config.json" ] || return 1

  # The sysop, with wwivconfig's own form; its main menu's Quit writes config.dat.
  tm new-session -d -x 80 -y 25 -s wwivconfig \
    "cd '$tree' && TERM=xterm ./wwivconfig; echo \$? >'$tmp/wwivconfig.rc'" || return 1
  wait_screen wwivconfig "create a sysop account" 20 || return 1
  tm send-keys -t wwivconfig y
  wait_screen wwivconfig "Sysop Name/Handle" 10 || return 1
  tm send-keys -t wwivconfig SYSOP Enter "Sam Sysop" Enter SECRET Enter 555-555-5555 Enter
  wait_screen wwivconfig "555-555-5555" 10 || return 1
  # Its Esc waits a second for more of a key sequence: nothing may follow it at once.
  tm send-keys -t wwivconfig Escape
  wait_screen wwivconfig "Main Menu" 10 || return 1
  tm send-keys -t wwivconfig q
  wait_file "$tmp/wwivconfig.rc" 15 || return 1
  [ "$(cat "$tmp/wwivconfig.rc")" = 0 ] || return 1
  # The form has no birthday: the sysop keeps the record's empty one.
  [ "$(stat -c %s "$tree/config.dat" 2>/dev/null)" = 6228 ] || return 1
  cmp -s <(dd if="$tree/data/user.lst" bs=1 skip=1024 count=6 status=none) <(printf 'SYSOP\0') || return 1
}
if make_tree; then
  pass "the host's tree: wwivconfig --initialize, then its sysop form (config.json, config.dat of 6228 bytes, user 1 SYSOP)"
else
  screen wwivconfig >"$tmp/screen.txt"
  cat "$tmp/initialize.log" "$tmp/screen.txt" >"$tmp/why.txt" 2>/dev/null
  fail "the host's tree: wwivconfig --initialize and its sysop form did not make it" "$tmp/why.txt"
  echo "check-host: the other checks need the tree; $failures failed"
  exit 1
fi
tm kill-session -t wwivconfig 2>/dev/null

# The stand-in lister: a DOS image without the MZ mark runs as a .COM and prints its line.
printf '\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21LISTER RAN\r\n$' >"$tree/CANDLYTE.EXE"
syspw=$(sed -n 's/^ *"systempw": "\(.*\)",$/\1/p' "$tree/config.json")

# A copy of tree $1 as $2: its files copied, the host's programs (which nothing writes) linked.
copy_tree() {
  local f
  mkdir "$2" || return 1
  for f in "$1"/* "$1"/.[!.]*; do
    [ -e "$f" ] || continue
    case "${f##*/}" in
      bbs|wwivconfig|wwivutil) ln "$f" "$2/" 2>/dev/null || cp -a "$f" "$2/" || return 1 ;;
      *) cp -a "$f" "$2/" || return 1 ;;
    esac
  done
}
# The second tree, for the chain, as the host's release made it: nothing of ours ran there.
chain_tree=
if [ $hand -eq 0 ]; then
  if copy_tree "$tree" "$tmp/chain"; then chain_tree=$tmp/chain; else fail "copying the tree for the chain's checks"; fi
fi

# --- Our program on the tree ---------------------------------------------------------------
if [ $hand -eq 0 ]; then
  # /INSTALL with no emulator on PATH: refused, and no byte, name or time of the tree changed
  # (this program's own section included).
  nodos=
  IFS=: read -ra dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    [ -e "$d/dosbox" ] || [ -e "$d/dosemu" ] || nodos=${nodos:+$nodos:}$d
  done
  # On a copy, so that what a failure writes cannot change the checks that follow.
  real_tree=$tree
  tree=$tmp/nodos
  copy_tree "$real_tree" "$tree"
  listing >"$tmp/before.txt"
  (cd "$tree" && PATH=${nodos:-$tmp/empty} "$prog" --drive C="$tree" /INSTALL --yes) </dev/null >"$tmp/nodos.out" 2>&1
  rc=$?
  listing >"$tmp/after.txt"
  tree=$real_tree
  if [ $rc -eq 1 ] && grep -qi dosbox "$tmp/nodos.out" && cmp -s "$tmp/before.txt" "$tmp/after.txt"; then
    pass "/INSTALL with no DOS emulator on PATH: refused naming dosbox, exit 1, no file of the tree changed"
  else
    { echo "exit code $rc"; cat "$tmp/nodos.out"; diff "$tmp/before.txt" "$tmp/after.txt"; } >"$tmp/why.txt"
    fail "/INSTALL with no DOS emulator on PATH: not refused, or the tree changed" "$tmp/why.txt"
  fi

  # The editor in a terminal of 80 x 25: its screen, then Esc and Y leave it.
  tm new-session -d -x 80 -y 25 -s editor "cd '$tree' && '$prog'; echo \$? >'$tmp/editor.rc'; sleep 30"
  # Its screen, or its end (a program that cannot start says why and ends).
  end=$((SECONDS + 15))
  until screen editor | grep -qF "Configure Candlyte List Colors" || [ -s "$tmp/editor.rc" ] || [ $SECONDS -ge $end ]; do
    sleep 0.2
  done
  if [ ! -s "$tmp/editor.rc" ] && screen editor | grep -qF "Configure Candlyte List Colors"; then
    tm send-keys -t editor Escape
    wait_screen editor "(Y/N)?" 10 && tm send-keys -t editor Y
  fi
  wait_file "$tmp/editor.rc" 10
  rc=$(cat "$tmp/editor.rc" 2>/dev/null)
  if [ "$rc" = 0 ]; then
    pass "the editor starts on the tree (80 x 25); Esc, Y leave it, exit 0"
  else
    screen editor >"$tmp/why.txt"
    fail "the editor on the tree: exit code ${rc:-none}" "$tmp/why.txt"
  fi
  tm kill-session -t editor 2>/dev/null

  # DOSBox gives the lister no keys: it must not wait for one.
  (cd "$tree" && "$prog" --set PAUSE_SCREEN=No) </dev/null >"$tmp/set.out" 2>&1 ||
    fail "--set PAUSE_SCREEN=No on the tree" "$tmp/set.out"

  (cd "$tree" && "$prog" --drive C="$tree" /INSTALL --yes) </dev/null >"$tmp/install.out" 2>&1
  rc=$?
  # What node 1 of the host now runs at logon, and how.
  cmd=$(ini_value WWIV-1 LOGON_CMD || ini_value WWIV LOGON_CMD)
  spawn=$(ini_value WWIV-1 'SPAWNOPT[LOGON]' || ini_value WWIV 'SPAWNOPT[LOGON]')
  first=${cmd%% *}
  if [ $rc -eq 0 ] && grep -qF "Finished!" "$tmp/install.out" && [[ "$first" == /* ]] && [ -f "$first" ] &&
    [ -x "$first" ] && [[ ",$spawn," == *,STDIO,* ]]; then
    pass "/INSTALL --yes with DOSBox: Finished!, exit 0; LOGON_CMD = $cmd, SPAWNOPT[LOGON] = $spawn"
  else
    { echo "exit code $rc"; cat "$tmp/install.out"
      echo "wwiv.ini: LOGON_CMD = $cmd (wanted: a program of ours by its full path); SPAWNOPT[LOGON] = $spawn (wanted: STDIO)"; } >"$tmp/why.txt"
    fail "/INSTALL --yes with DOSBox" "$tmp/why.txt"
  fi

  (cd "$tree" && "$prog" --check) </dev/null >"$tmp/check.out" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    pass "--check passes on the installed tree"
  else
    { echo "exit code $rc"; cat "$tmp/check.out"; } >"$tmp/why.txt"
    fail "--check on the installed tree" "$tmp/why.txt"
  fi
else
  # A logon command of our own, set by hand: DOSBox runs the lister headless, its DOS output
  # goes to the caller, and a pause lets the host's pump send the last bytes.
  printf 'CANDLYTE.EXE L > C:\\OUT.TXT\r\n' >"$tree/RUN.BAT"
  cat >"$tree/hand-logon.sh" <<EOF
#!/bin/bash
{ printf '%s\n' "\$0" "\$@"; pwd; env | sort; } >'$tree/hand-logon.env'
rm -f '$tree/OUT.TXT'
SDL_VIDEODRIVER=dummy dosbox -c 'mount c $tree' -c 'c:' -c 'call RUN.BAT' -c exit >/dev/null 2>&1
tr -d '\r' <'$tree/OUT.TXT'
sleep 1
EOF
  chmod +x "$tree/hand-logon.sh"
  sed -i "0,/^\[WWIV\]\r\?$/s||&\nLOGON_CMD = $tree/hand-logon.sh %1\nSPAWNOPT[LOGON] = STDIO|" "$tree/wwiv.ini"
  grep -q "^LOGON_CMD = $tree/hand-logon.sh %1$" "$tree/wwiv.ini" ||
    fail "setting LOGON_CMD by hand in [WWIV] of wwiv.ini"
fi

# --- The logons ------------------------------------------------------------------------------
# What the host logged of running the logon command, from the lines of one logon.
exec_lines() { grep -E "ExecuteExternalProgram: |Exec: '" "$1"; }

# Local: the waiting-for-call screen, Space, F; every pause answered. The terminal's bytes are
# recorded: the lister's lines come straight to the terminal and the host's screen is drawn
# over them moments later.
before=$(log_lines)
tm new-session -d -x 80 -y 25 -s local "cd '$tree' && TERM=xterm ./bbs -N1 -M"
tm pipe-pane -t local -o "cat >'$tmp/local.raw'"
reached=0
if wait_screen local "Local Log on" 20; then
  # The screen is drawn before the host reads keys: a Space too early is lost.
  for _ in 1 2 3 4 5; do
    tm send-keys -t local Space
    wait_screen local "Log on to the BBS?" 2 && break
  done
  if wait_screen local "Log on to the BBS?" 1; then
    tm send-keys -t local F
    end=$((SECONDS + 90))
    while [ $SECONDS -lt $end ]; do
      s=$(screen local)
      if grep -qF "Instance.........." <<<"$s"; then reached=1; break; fi
      # A pause erases its prompt once answered.
      if grep -qF "More? [Y/n/c]" <<<"$s"; then
        tm send-keys -t local Enter
        sleep 0.5
      fi
      sleep 0.2
    done
  fi
fi
screen local >"$tmp/local.screen"
tm kill-session -t local 2>/dev/null
sleep 0.5
new_log_lines "$before" >"$tmp/local.log"
if [ $reached -eq 1 ] && grep -aqF "LISTER RAN" "$tmp/local.raw" && exec_lines "$tmp/local.log" >/dev/null; then
  pass "local logon (bbs -N1 -M): the logon command ran, LISTER RAN reached the screen, bbs.log: $(exec_lines "$tmp/local.log" | tail -n 1 | sed 's/.*INFO *//')"
else
  { echo "logon went on past the logon command: $([ $reached -eq 1 ] && echo yes || echo no)"
    echo "LISTER RAN on the terminal: $(grep -aqF "LISTER RAN" "$tmp/local.raw" && echo yes || echo no)"
    echo "bbs.log of this logon:"; cat "$tmp/local.log"; echo "screen:"; cat "$tmp/local.screen"; } >"$tmp/why.txt"
  fail "local logon (bbs -N1 -M): the lister's output did not reach the screen" "$tmp/why.txt"
fi

# A telnet caller on node 2 of $tree: it logs on as user 1 and hangs up once the logon has gone
# on past the logon command (and the texts given, in their order, were seen before that). What
# it received and bbs.log's lines of the call go to $tmp/$1.*; the caller's exit code is rc.
telnet_logon() {
  local name=$1 before expect=() t
  shift
  for t in "$@" "Instance.........."; do expect+=(--expect "$t"); done
  before=$(log_lines)
  (cd "$tree" && "$caller" --log "$tmp/$name.raw" --text "$tmp/$name.txt" --console "$tmp/$name.console" --timeout 90 --linger 1 \
    --reply 'NN:=1\r' --reply 'PW:=SECRET\r' --reply "SY:=$syspw\\r" --reply 'More?=\r' \
    "${expect[@]}" -- ./bbs -XT -H'{fd}' -N2) >"$tmp/$name.out" 2>&1
  rc=$?
  new_log_lines "$before" >"$tmp/$name.log"
}
telnet_logon caller
# The lister's line must come before the host's own lines that follow the logon command.
lister_first() {
  local text
  text=$(cat "$tmp/caller.txt" 2>/dev/null)
  [[ "$text" == *"LISTER RAN"*"Instance.........."* ]]
}
if [ $rc -eq 0 ] && lister_first && exec_lines "$tmp/caller.log" >/dev/null; then
  pass "telnet caller (bbs -XT -N2): the logon command ran, LISTER RAN reached the caller, bbs.log: $(exec_lines "$tmp/caller.log" | tail -n 1 | sed 's/.*INFO *//')"
else
  { cat "$tmp/caller.out"
    echo "LISTER RAN before the rest of the logon: $(lister_first && echo yes || echo no)"
    echo "bbs.log of this call:"; cat "$tmp/caller.log"
    echo "what the caller received, last lines:"; tail -n 12 "$tmp/caller.txt"; } >"$tmp/why.txt"
  fail "telnet caller (bbs -XT -N2): the lister's output did not reach the caller" "$tmp/why.txt"
fi

if [ $hand -eq 1 ] && [ -f "$tree/hand-logon.env" ]; then
  echo "note: the host ran the logon command as: $(head -n 2 "$tree/hand-logon.env" | tr '\n' ' ')in $(sed -n 3p "$tree/hand-logon.env")"
fi

# --- The chain: a tree whose logon command ran a script of the sysop's ------------------------
# [WWIV]'s own commented lines, given values as a sysop edits them. The host stops passing a
# command's output on once the command has ended, so the sysop's script waits a moment at its
# end, as any logon script of the host's must.
sysop_logon() {
  cat >"$tree/mine.sh" <<'EOF' || return 1
#!/bin/bash
echo "SYSOP SCRIPT RAN $1"
sleep 1
EOF
  chmod +x "$tree/mine.sh" &&
    sed -i -e "s|^;LOGON_CMD      =                     ;|LOGON_CMD      = $tree/mine.sh %N     ;|" \
      -e 's|^;SPAWNOPT\[LOGON\]        =                         ;|SPAWNOPT[LOGON]        = STDIO                   ;|' \
      "$tree/wwiv.ini" &&
    [ "$(ini_value WWIV LOGON_CMD)" = "$tree/mine.sh %N" ] && [ "$(ini_value WWIV 'SPAWNOPT[LOGON]')" = STDIO ] &&
    ! ini_value WWIV-2 LOGON_CMD >/dev/null
}
# wwiv.ini without the [Candlyte] section and the one empty line before it.
without_our_section() {
  awk '
    { l = $0; sub(/\r$/, "", l) }
    ours && l ~ /^\[/ { ours = 0 }
    l == "[Candlyte]" { ours = 1; held = 0; next }
    ours { next }
    held { print blank; held = 0 }
    l == "" { blank = $0; held = 1; next }
    { print }
    END { if (held) print blank }' "$1"
}
if [ -n "$chain_tree" ]; then
  tree=$chain_tree
  if ! sysop_logon; then
    grep -n 'LOGON' "$tree/wwiv.ini" >"$tmp/why.txt"
    fail "the chain's tree: the sysop's LOGON_CMD and SPAWNOPT[LOGON] could not be set in [WWIV]" "$tmp/why.txt"
  else
    cp -p "$tree/wwiv.ini" "$tmp/chain-before.ini"

    # 1. /INSTALL --chain keeps the sysop's command and runs the lister after it.
    (cd "$tree" && "$prog" --set PAUSE_SCREEN=No) </dev/null >"$tmp/chain-set.out" 2>&1 ||
      fail "--set PAUSE_SCREEN=No on the chain's tree" "$tmp/chain-set.out"
    (cd "$tree" && "$prog" --drive C="$tree" --chain /INSTALL) </dev/null >"$tmp/chain-install.out" 2>&1
    rc=$?
    cmd=$(ini_value WWIV-2 LOGON_CMD || ini_value WWIV LOGON_CMD)
    if [ $rc -eq 0 ] && grep -qF "Finished!" "$tmp/chain-install.out"; then
      pass "/INSTALL --chain on a tree running the sysop's mine.sh %N: Finished!, exit 0; LOGON_CMD = $cmd"
    else
      { echo "exit code $rc"; cat "$tmp/chain-install.out"; echo "wwiv.ini: LOGON_CMD = $cmd"; } >"$tmp/why.txt"
      fail "/INSTALL --chain on a tree running the sysop's mine.sh %N" "$tmp/why.txt"
    fi

    # 2. A logon runs both, the sysop's script first (given its node number), then the lister.
    telnet_logon chain-caller "SYSOP SCRIPT RAN 2" "LISTER RAN"
    text=$(cat "$tmp/chain-caller.txt" 2>/dev/null)
    if [ $rc -eq 0 ] && [[ "$text" == *"SYSOP SCRIPT RAN 2"*"LISTER RAN"*"Instance.........."* ]]; then
      pass "telnet caller on the chain: SYSOP SCRIPT RAN 2, then LISTER RAN, then the rest of the logon"
    else
      { cat "$tmp/chain-caller.out"
        echo "bbs.log of this call:"; cat "$tmp/chain-caller.log"
        echo "what the caller received, last lines:"; tail -n 12 "$tmp/chain-caller.txt"; } >"$tmp/why.txt"
      fail "telnet caller on the chain: not the sysop's line, then the lister's" "$tmp/why.txt"
    fi

    # 3. /UNINSTALL puts the sysop's command back and takes our files away.
    (cd "$tree" && "$prog" --yes /UNINSTALL) </dev/null >"$tmp/uninstall.out" 2>&1
    rc=$?
    without_our_section "$tree/wwiv.ini" >"$tmp/chain-after.ini"
    left=
    for f in candlyte-logon.sh candlyte.und; do [ ! -e "$tree/$f" ] || left="$left $f"; done
    if [ $rc -eq 0 ] && grep -qF "$tree/mine.sh %N" "$tmp/uninstall.out" && [ -z "$left" ] &&
      cmp -s "$tmp/chain-before.ini" "$tmp/chain-after.ini"; then
      pass "/UNINSTALL --yes: exit 0, says it put back $tree/mine.sh %N, candlyte-logon.sh and candlyte.und gone, wwiv.ini as before but for [Candlyte]"
    else
      { echo "exit code $rc"; cat "$tmp/uninstall.out"; echo "files of ours left:${left:- none}"
        echo "wwiv.ini against its text before this program first ran, [Candlyte] left out:"
        diff "$tmp/chain-before.ini" "$tmp/chain-after.ini"; } >"$tmp/why.txt"
      fail "/UNINSTALL --yes on the chain" "$tmp/why.txt"
    fi

    # 4. A logon runs the sysop's script alone.
    telnet_logon unchained-caller "SYSOP SCRIPT RAN 2"
    if [ $rc -eq 0 ] && ! grep -qF "LISTER RAN" "$tmp/unchained-caller.txt"; then
      pass "telnet caller after /UNINSTALL: SYSOP SCRIPT RAN 2 and no LISTER RAN, bbs.log: $(exec_lines "$tmp/unchained-caller.log" | tail -n 1 | sed 's/.*INFO *//')"
    else
      { cat "$tmp/unchained-caller.out"
        echo "LISTER RAN reached the caller: $(grep -qF "LISTER RAN" "$tmp/unchained-caller.txt" && echo yes || echo no)"
        echo "bbs.log of this call:"; cat "$tmp/unchained-caller.log"
        echo "what the caller received, last lines:"; tail -n 12 "$tmp/unchained-caller.txt"; } >"$tmp/why.txt"
      fail "telnet caller after /UNINSTALL: not the sysop's script alone" "$tmp/why.txt"
    fi
  fi
fi

leftover=$(ours)
[ -z "$leftover" ] || echo "note: ended processes left running in the tree: $(tr '\n' ' ' <<<"$leftover")"
if [ $failures -eq 0 ]; then
  echo "check-host: all checks passed"
else
  echo "check-host: $failures failed"
  exit 1
fi
