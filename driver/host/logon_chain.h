// SPDX-License-Identifier: Apache-2.0
// A chain: the logon command a node ran before /INSTALL, kept (answer K) and run before the
// lister. The host expands the % codes of its logon command before anything sees it, and a
// line stored in a file is not expanded, so a chain's own logon command hands the codes its
// kept command uses on to it: as the batch's own %1..%5 on a DOS host, as single-quoted
// words to our logon script on a native Linux one, which puts them in as the host would
// have, and as double-quoted arguments to our .bat on Windows, which CALLs the command with
// each code the argument that brings its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KeptCommand {
    int number = 0;       // 1 to 9: its place among our chains
    std::string command;  // as the BBS's files held it
};
inline constexpr int kMaxChains = 9;

// The % codes a logon command uses, as the host expands them: the letter or digit after each
// "%", upper-cased, each once, in the order they first appear ("%%" is a literal %).
std::string logon_codes(std::string_view command);

// DOS: a batch of ours in the BBS directory, CANDLY<n>.BAT, that CALLs the kept command (so a
// batch of the sysop's returns), goes back to the BBS directory, and runs the lister.
inline constexpr const char* kChainBatchMarker = "REM candlyte-config logon chain";
std::string chain_batch_name(int number);
std::string chain_batch_text(const KeptCommand& kept, const std::string& bbs_dos, const std::string& lister_command);
// The kept command of a batch of ours (with its number), or nothing when the text is not one.
std::optional<KeptCommand> parse_chain_batch(std::string_view text, int number);
// The logon command that runs it: its DOS path and the batch's %1.. up to the highest digit
// code the kept command uses.
std::string chain_batch_command(const std::string& bbs_dos, const KeptCommand& kept);

// Native: our logon script with the chain's number first, then each code as one word
// (single-quoted for bash, double-quoted for the .bat, which cmd splits at blanks).
std::string chain_script_command(const std::string& script_path, const KeptCommand& kept, bool batch = false);
// The chains a script of ours holds (either kind).
std::vector<KeptCommand> parse_script_chains(std::string_view script_text);
// The script's lines that run chain n's command (bash): a case of the dispatch.
std::string script_chain_case(const KeptCommand& kept);
// The .bat's lines (CR LF) that run chain n's command: its label, the command as the BBS's
// files held it (for reading it back), and the command CALLed, each % code replaced by the
// argument that brings its value; then on to the lister.
std::string batch_chain_case(const KeptCommand& kept);
// Why the .bat cannot keep `command`, or "": more codes than a batch has arguments for
// (8 after the chain's number), or a final caret, by which cmd would carry the line on.
std::string batch_keep_fault(std::string_view command);

// The longest command line the host on Windows starts: its buffer holds MAX_PATH characters.
inline constexpr size_t kMaxStartedCommand = 260;
// The most the host's command line for `command` can come to once it has put in its % codes:
// the chain file (%1) and the drop files lie in the node's temporary directory, by the host's
// default <BBS directory>\e\<node>\temp\; a name (%U) at most 30 characters, numbers at most 10
// digits, a handle (%H) 20. `nodes` is the highest node number.
size_t expanded_length(std::string_view command, const std::string& bbs_dir, int nodes);

// The text of a single-quoted shell word (what shell_quoted wrote), or nothing.
std::optional<std::string> shell_unquoted(std::string_view word);
