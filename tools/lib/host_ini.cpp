// SPDX-License-Identifier: Apache-2.0
#include "tools/lib/host_ini.h"

namespace {

// The logon command's line as shipped; host_ini_text() swaps in the active form.
constexpr const char* kLogonMarker = "@LOGON_CMD@\n";

// Written for the demo system, in the layout sysops know from their own files: keys padded so
// the "=" signs line up, a comment after many values, long comments carried on to the next line,
// a stray line that starts with ":" and blank lines between groups.
constexpr const char* kText = R"(;=============================================================================
;
;                  WWIV Bulletin Board System - Initialization File
;                             (demonstration system)
;
;             Lines that start with a semicolon are not read by the BBS
;=============================================================================
;
; The [WWIV] block below holds the settings every node of the system shares.
; It has to be the first block that is not commented out.  Blocks for single
; nodes, and the computer type list, come at the end of the file.
;
[WWIV]
;
;=============================================================================
;                           HOW OUTSIDE PROGRAMS RUN
;=============================================================================
;
; Each program the BBS starts can be given flags that change how it runs:
;
; NOHUP        do not watch the line for a caller who hangs up
; COMIO        pass the program's screen and keyboard through the BBS
; FOSSIL       offer DOS programs a FOSSIL driver on the node's port
; NETPROG      look for the program in the network directory first
; ABORT        let the caller stop the program with ^C
; INTERNAL     show the program's output as part of the BBS screen
;
; Several flags are given with commas between them:
;
; SPAWNOPT[LOGON]=COMIO,NOHUP
;
; The names in brackets are the places programs are started from:
;
; NEWUSER, BEGINDAY, LOGON, LOGOFF, CLEANUP, ULCHK, PROT_SINGLE,
; PROT_BATCH, ARCH_E, ARCH_L, ARCH_A, ARCH_D, ARCH_K, ARCH_T
;
; The values on the commented lines are what the BBS uses when a line is
; left out.  Most systems never change them; when a door program misbehaves,
; COMIO is the first flag worth trying.
;
; ----------------------------------------------------------------------------
;
; Events
;
;SPAWNOPT[NEWUSER]      =                         ; new user signs up
;SPAWNOPT[BEGINDAY]     =                         ; first call of the day
;SPAWNOPT[LOGON]        =                         ; every logon
;SPAWNOPT[LOGOFF]       =                         ; every logoff
;SPAWNOPT[CLEANUP]      =                         ; network clean-up
;SPAWNOPT[ULCHK]        = NOHUP                   ; upload checker
;
; File transfers
;
;SPAWNOPT[PROT_SINGLE]  = NONE                    ; one file at a time
;SPAWNOPT[PROT_BATCH]   = NONE                    ; batch transfers
;
; Archivers
;
;SPAWNOPT[ARCH_E]       =                         ; extract
;SPAWNOPT[ARCH_L]       =                         ; list contents
;SPAWNOPT[ARCH_A]       =                         ; add files
;SPAWNOPT[ARCH_D]       =                         ; delete files
;SPAWNOPT[ARCH_K]       =                         ; add a comment
;SPAWNOPT[ARCH_T]       =                         ; test
;
;=============================================================================
;                                  COLOURS
;=============================================================================
;
; Only the first ten of the BBS's colours are set here; callers and the
; sysop change the others from inside the BBS.
;
; A colour is one number: the background times 16, plus the foreground.
;
;    0 = Black             8  = Dark Grey
;    1 = Blue              9  = Bright Blue
;    2 = Green             10 = Bright Green
;    3 = Cyan              11 = Bright Cyan
;    4 = Red               12 = Bright Red
;    5 = Magenta           13 = Bright Magenta
;    6 = Brown             14 = Yellow
;    7 = Grey              15 = White
;
; So white on blue is (1 * 16) + 15 = 31, and yellow on black is 14.
: Numbers of 128 and more make the text blink on most callers' screens.
; Backgrounds are best kept to the colours 0 to 7.
;
; ----------------------------------------------------------------------------
NUCOLOR[0]     = 7
NUCOLOR[1]     = 11
NUCOLOR[2]     = 14
NUCOLOR[3]     = 5
NUCOLOR[4]     = 31
NUCOLOR[5]     = 2
NUCOLOR[6]     = 12
NUCOLOR[7]     = 9
NUCOLOR[8]     = 13
NUCOLOR[9]     = 3
NUCOLORBW[0]   = 7
NUCOLORBW[1]   = 15
NUCOLORBW[2]   = 15
NUCOLORBW[3]   = 7
NUCOLORBW[4]   = 112
NUCOLORBW[5]   = 15
NUCOLORBW[6]   = 15
NUCOLORBW[7]   = 7
NUCOLORBW[8]   = 15
NUCOLORBW[9]   = 7
;
; Colours of the sysop's own screens
;
TOPCOLOR               = 31           ; status lines at the top
F1COLOR                = 9            ; user editor
EDITLINECOLOR          = 31           ; field being edited
CHATSELCOLOR           = 95           ; choosing whom to chat with
MSG_COLOR              = 0            ; message text, 0 = caller's own
;
;=============================================================================
;                              EVENT PROGRAMS
;=============================================================================
;
; Programs the BBS runs at fixed moments.  Leave a line commented out when
; nothing is to run.  %1 is replaced by the node's port, %2 by its speed.
;
;UPLOAD_CMD             =                    ; checks each uploaded file
;BEGINDAY_CMD           =                    ; first call of a new day
;NEWUSER_CMD            =                    ; after a new user signs up
@LOGON_CMD@
;LOGOFF_CMD             =                    ; each time a caller leaves
;VSCAN_CMD              =                    ; virus scan of uploads
TERMINAL_CMD            = TERM.EXE           ; the sysop's terminal program
;
;=============================================================================
;                                 NETWORKS
;=============================================================================
;
;NET_CLEANUP_CMD1       =                    ; first clean-up program
;NET_CLEANUP_CMD2       =                    ; second clean-up program
NET_CALLOUT             = Y                  ; this node may call out
FIDO_PROCESS            = N                  ; this node tosses FidoNet mail
;
;=============================================================================
;                               SYSTEM SWITCHES
;=============================================================================
;
; Features of the BBS, switched on with Y and off with N.  The values below
; suit most systems; change one at a time and watch what it does.
;
FORCE_FBACK             = N                  ; new users must write feedback
FORCE_NEWUSER           = Y                  ; new users read NEWUSER.MSG
USE_FORCE_SCAN          = N                  ; callers must scan the sysop sub
FORCE_SCAN_SUBNUM       = 0                  ; the sub that is scanned
CHECK_DUP_PHONES        = Y                  ; look for a new user's phone
HANGUP_DUP_PHONES       = N                  ; hang up on a known phone
POSTTIME_COMPENS        = Y                  ; give back the time spent
                                             ; writing posts
SHOW_HIER               = Y                  ; conference details in lists
IDZ_DESC                = Y                  ; FILE_ID.DIZ gives the
                                             ; description of uploads
SETLDATE                = N                  ; new-scan date from files
NEW_CHATSOUND           = Y                  ; the newer chat alarm
SLASH_SZ                = N                  ; downloads of posts by "/S"
READ_CD_IDZ             = N                  ; FILE_ID.DIZ from CD-ROMs
FSED_EXT_DESC           = Y                  ; full-screen editor for long
                                             ; descriptions
FAST_TAG_RELIST         = Y                  ; shorter list when tagging
MAIL_PROMPT             = Y                  ; the longer mail prompt
SHOW_CITY_ST            = Y                  ; city in the last-callers list
LOCAL_SYSOP             = Y                  ; sysop keys on the console
2WAY_CHAT               = Y                  ; split-screen chat
OFF_HOOK                = Y                  ; busy line while the sysop is on
LOG_DOWNLOADS           = N                  ; tell uploaders of downloads
CLOSE_XFER              = N                  ; close the file areas
ALL_UL_TO_SYSOP         = N                  ; uploads go to the sysop area
NO_EASY_DL              = N                  ; charge time for BBS archives
NEW_EXTRACT             = Y                  ; longer extract menu
FAST_SEARCH             = Y                  ; quick duplicate check
USER_REGISTRATION       = N                  ; accounts that expire
MSG_TAG                 = Y                  ; taglines on sysop posts
CHAIN_REG               = N                  ; users sponsor doors
CAN_SAVE_SSM            = Y                  ; short messages may be kept
BEEP_CHAT               = Y                  ; beep on a chat request
TWO_COLOR_CHAT          = Y                  ; two colours in line chat
ALLOW_ALIASES           = Y                  ; callers may use handles
USE_LIST                = N                  ; outside viewer for logs
FREE_PHONE              = N                  ; phone numbers in any form
LOGON_PHONE             = N                  ; ask for the phone at logon
EXTENDED_USERINFO       = N                  ; street address and more
NEWUSER_MIN             = Y                  ; short new-user questions
ALLOW_CC_BCC            = Y                  ; copies of e-mail
THREAD_SUBS             = N                  ; threaded message reading

; Limits

MAIL_WHO_LEN            = 40                 ; longest name in mail lists
ATTACH_DIR              = ATTACH             ; where e-mail attachments go
MAX_BATCH               = 50                 ; files in one batch
MAX_EXTEND_LINES        = 10                 ; lines of a long description
MAX_CHAINS              = 64                 ; doors in the door menu
MAX_GFILESEC            = 32                 ; text file sections
LOGON_KEY_TIMEOUT       = 120                ; seconds a caller may idle
                                             ; at the logon prompt
USER_KEY_TIMEOUT        = 240                ; seconds a caller may idle
SYSOP_KEY_TIMEOUT       = 900                ; seconds the sysop may idle
;
;=============================================================================
;                             WAITING FOR CALLS
;=============================================================================
;
CALLOUT_ANSI            = Y                  ; coloured call-out screen
CALLOUT_COLOR           = 9                  ; its frame
CALLOUT_HIGHLIGHT       = 30                 ; the selected line
CALLOUT_NORMAL          = 3                  ; other lines
CALLOUT_COLOR_TEXT      = 14                 ; its text
WFC_SCREEN              = Y                  ; coloured waiting screen
WFC_DRIVES              = CD                 ; drives shown on it (up to 5)
SCREEN_SAVER_TIME       = 300                ; minutes before it blanks

BEGINDAYNODENUMBER      = 1                  ; the node that runs the
                                             ; first-call-of-the-day event
INTERNALZMODEM          = Y                  ; N turns off the BBS's own
                                             ; Zmodem
;
;=============================================================================
;                               DOOR PROGRAMS
;=============================================================================
;
EXEC_LOGSYNCFOSS        = N                  ; keep a log of FOSSIL doors
EXEC_USECWAITFORIDLE    = Y                  ; wait until a door is idle
EXEC_CHILDWAITTIME      = 500                ; milliseconds a door gets
                                             ; to start
EXEC_WAITFORIDLETIME    = 2000               ; milliseconds to wait for it
                                             ; to become idle
NEW_SCAN_AT_LOGIN       = Y                  ; offer a new-message scan at
                                             ; logon
;
; Nothing below this line belongs to the shared block.
;
[CTYPES]
;
; The computer types new users choose from.
;
COMP_TYPE[1]  = IBM PC or XT (8088)
COMP_TYPE[2]  = IBM AT (80286)
COMP_TYPE[3]  = 80386 or 80486
COMP_TYPE[4]  = Pentium
COMP_TYPE[5]  = Pentium Pro, II or III
COMP_TYPE[6]  = AMD K5, K6 or Athlon
COMP_TYPE[7]  = Cyrix 6x86
COMP_TYPE[8]  = Apple Macintosh
COMP_TYPE[9]  = Amiga
COMP_TYPE[10] = Atari ST
COMP_TYPE[11] = Commodore 64 or 128
COMP_TYPE[12] = Unix workstation
COMP_TYPE[13] = Laptop or notebook
COMP_TYPE[14] = Something else
;
; New-user checks
;
USE_SIMPLE_ASV          = N                  ; simple automatic validation
USE_ADVANCED_ASV        = N                  ; advanced automatic validation
USE_CALLBACK            = N                  ; call new users back
USE_VOICE_VAL           = N                  ; validate by voice call
)";

// Fills up with spaces on the right to a minimum width; it never shortens. A text as long as the
// width or longer comes back unchanged, so a caller that needs a gap after a long text has to add
// the space itself, as host_ini_logon_line does for its value. The parameter is taken by value
// because it is the working copy that is returned.
std::string pad(std::string s, size_t width) {
    // The test is needed as well as the subtraction: both sizes are unsigned, so for a text longer
    // than the width the difference would wrap round to a huge count and append would throw.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

// Builds the logon line in either form, without a line end. An empty command gives the
// commented-out line, any other an active one. The tests call this function to find the line
// inside the finished text, so its result has to be exactly what host_ini_text() inserts. The
// command goes in as it is, with no quoting, so it has to be a single line: a newline in it would
// split the setting in two.
std::string host_ini_logon_line(const std::string& logon_cmd) {
    // The semicolon takes up one of the padding spaces: ";LOGON_CMD" has 10 characters and gets 14
    // spaces, "LOGON_CMD" has 9 and gets 15, so the "=" stands in the same column in both forms.
    const std::string key = logon_cmd.empty() ? ";LOGON_CMD" : "LOGON_CMD";
    // The widths repeat the layout of the neighbouring lines in kText, such as ;LOGOFF_CMD and
    // TERMINAL_CMD: "=" after 24 characters and the comment after 24 + 2 + 19 = 45. Change them
    // together with those lines. The space added to a command counts towards the 19, so up to 18
    // characters keep the comment in its column: "CANDLYTE.EXE L" has 14, becomes 15 and gets 4
    // more spaces. A command of 41 characters becomes 42, gets no padding, and its comment starts
    // after 68 characters, still one space away from the command.
    return pad(key, 24) + "= " + pad(logon_cmd.empty() ? logon_cmd : logon_cmd + " ", 19) + "; each time a caller logs on";
}

// Returns the whole file as LF text, with the logon line as the only part that depends on the
// options. Callers that write a DOS tree convert the result with to_crlf, so no CR belongs in
// kText. Everything before and after the logon line is the same for each command, and the tests
// compare both parts with the default text.
std::string host_ini_text(const HostIniOptions& options) {
    // A fresh copy for each call, so kText stays as it is and one call cannot affect the next. The
    // tests also hold kText to a shape: no tabs and at most 80 characters a line inside [WWIV],
    // exactly one line there that starts with ":", at least three blank lines, and [WWIV] as the
    // first line that is neither blank nor a comment. Keep to this when editing the text.
    std::string text = kText;
    // The marker includes its newline, so it matches only where the placeholder ends its line. As
    // a std::string it also supplies the length that the replacement below needs.
    const std::string marker = kLogonMarker;
    // Finds the first placeholder, and kText has just the one. A second would stay in the finished
    // file as it stands, because only one is replaced.
    const size_t at = text.find(marker);
    // The marker's newline is removed with it, so one has to be put back; without it the
    // ;LOGOFF_CMD line would run on behind the logon comment. The placeholder has to stay in kText
    // and match kLogonMarker exactly: if find() fails, at is npos and replace throws
    // std::out_of_range instead of returning a file without the logon line.
    text.replace(at, marker.size(), host_ini_logon_line(options.logon_cmd) + "\n");
    // The text ends in a newline, because the raw string closes on a line of its own; the tests
    // check for it.
    return text;
}
