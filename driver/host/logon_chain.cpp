// SPDX-License-Identifier: Apache-2.0
#include "driver/host/logon_chain.h"

#include <cctype>

#include "driver/host/logon_script.h"

std::string logon_codes(std::string_view command) {
    std::string codes;
    for (size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] != '%') continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(command[++i])));
        if (c == '%' || !std::isalnum(static_cast<unsigned char>(c))) continue;
        if (codes.find(c) == std::string::npos) codes += c;
    }
    return codes;
}

std::string chain_batch_name(int number) { return "CANDLY" + std::to_string(number) + ".BAT"; }

std::string chain_batch_text(const KeptCommand& kept, const std::string& bbs_dos, const std::string& lister_command) {
    std::string dir = bbs_dos.size() > 2 ? bbs_dos.substr(2) : std::string("\\");
    if (dir.empty()) dir = "\\";
    std::string t;
    auto line = [&t](const std::string& l) { t += l + "\r\n"; };
    line("@ECHO OFF");
    line(std::string(kChainBatchMarker) + ": the BBS's own logon command, then the Candlyte lister.");
    line("REM Written by candlyte-config /INSTALL (answer K); candlyte-config /UNINSTALL puts it back.");
    line("CALL " + kept.command);
    // The command may have changed the drive or the directory: the lister runs in the BBS's.
    line(bbs_dos.substr(0, 2));
    line("CD " + dir);
    line(lister_command);
    return t;
}

std::optional<KeptCommand> parse_chain_batch(std::string_view text, int number) {
    if (text.find(kChainBatchMarker) == std::string_view::npos) return std::nullopt;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.size() > 5 && l.substr(0, 5) == "CALL ") return KeptCommand{number, std::string(l.substr(5))};
        at = end + 1;
    }
    return std::nullopt;
}

std::string chain_batch_command(const std::string& bbs_dos, const KeptCommand& kept) {
    std::string dir = bbs_dos;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    std::string out = dir + "\\" + chain_batch_name(kept.number);
    // DOS hands a batch its arguments by place: %1 up to the highest one the command uses.
    char highest = '0';
    for (const char c : logon_codes(kept.command))
        if (c >= '1' && c <= '9' && c > highest) highest = c;
    for (char c = '1'; c <= highest; ++c) out += std::string(" %") + c;
    return out;
}

std::string chain_script_command(const std::string& script_path, const KeptCommand& kept) {
    std::string out = script_path + " " + std::to_string(kept.number);
    for (const char c : logon_codes(kept.command)) out += " '%" + std::string(1, c) + "'";
    return out;
}

std::optional<std::string> shell_unquoted(std::string_view word) {
    if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        if (word.compare(i, 4, "'\\''") == 0) {
            out += '\'';
            i += 3;
        } else if (word[i] == '\'') {
            return std::nullopt;
        } else {
            out += word[i];
        }
    }
    return out;
}

namespace {

constexpr std::string_view kCaseRun = ") run_kept ";

}  // namespace

std::string script_chain_case(const KeptCommand& kept) {
    return "    " + std::to_string(kept.number) + std::string(kCaseRun) + shell_quoted(kept.command) + " " +
           shell_quoted(logon_codes(kept.command)) + " \"$@\" ;;\n";
}

std::vector<KeptCommand> parse_script_chains(std::string_view text) {
    std::vector<KeptCommand> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view l = text.substr(at, end - at);
        at = end + 1;
        // "    <n>) run_kept '<command>' '<codes>' "$@" ;;"
        const size_t run = l.find(kCaseRun);
        if (run == std::string_view::npos || run < 5) continue;
        const std::string_view num = l.substr(4, run - 4);
        if (num.size() != 1 || num[0] < '1' || num[0] > '9') continue;
        std::string_view rest = l.substr(run + kCaseRun.size());
        const std::string_view tail = " '" ;
        // The command's word ends where the codes' word begins: the last " '" before the
        // codes, which hold only letters and digits.
        const size_t codes_at = rest.rfind(tail, rest.find(" \"$@\""));
        if (codes_at == std::string_view::npos) continue;
        const std::optional<std::string> cmd = shell_unquoted(rest.substr(0, codes_at));
        if (!cmd) continue;
        out.push_back(KeptCommand{num[0] - '0', *cmd});
    }
    return out;
}
