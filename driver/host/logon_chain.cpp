// SPDX-License-Identifier: Apache-2.0
#include "driver/host/logon_chain.h"

#include <cctype>

#include "driver/host/lister.h"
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
    std::string out = dos_file_in(bbs_dos, chain_batch_name(kept.number));
    // DOS hands a batch its arguments by place: %1 up to the highest one the command uses.
    char highest = '0';
    for (const char c : logon_codes(kept.command))
        if (c >= '1' && c <= '9' && c > highest) highest = c;
    for (char c = '1'; c <= highest; ++c) out += std::string(" %") + c;
    return out;
}

std::string chain_script_command(const std::string& script_path, const KeptCommand& kept, bool batch) {
    std::string out = script_path + " " + std::to_string(kept.number);
    const char quote = batch ? '"' : '\'';
    // A caller chooses the user's name (%U), which may hold any quote: bash is handed the
    // chain file's path in its place, whose second line is that name, and the script reads
    // it from there.
    for (const char c : logon_codes(kept.command))
        out += std::string(" ") + quote + "%" + (c == 'U' && !batch ? 'C' : c) + quote;
    return out;
}

std::string batch_keep_fault(std::string_view command) {
    if (logon_codes(command).size() > 8)
        return "it uses more than 8 % codes, and a batch file is handed at most 9 arguments (the first its chain's number)";
    size_t carets = 0;
    for (size_t i = command.size(); i-- > 0 && command[i] == '^';) ++carets;
    if (carets % 2 == 1) return "it ends with a caret, by which cmd would carry the line on into the next";
    return {};
}

size_t expanded_length(std::string_view command, const std::string& bbs_dir, int nodes) {
    const size_t digits = std::to_string(nodes < 1 ? 1 : nodes).size();
    const size_t temp = bbs_dir.size() + 3 + digits + 6;  // "<bbs>\e\<n>\temp\"
    size_t n = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != '%') {
            ++n;
            continue;
        }
        if (++i == command.size()) break;
        switch (std::toupper(static_cast<unsigned char>(command[i]))) {
        case '%': n += 1; break;
        case '1': case 'C': n += temp + 9; break;        // chain.txt
        case 'A': case 'D': n += temp + 12; break;       // callinfo.bbs, dorinfo1.def
        case 'E': case 'O': n += temp + 11; break;       // door32.sys, pcboard.sys
        case 'R': n += temp + 8; break;                  // door.sys
        case 'B': case 'I': n += temp; break;            // the batch and temporary directories
        case 'K': n += bbs_dir.size() + 40; break;       // GFILES's comment.txt: the directory as set
        case 'H': n += 20; break;
        case 'M': case 'P': case 'S': case 'T': n += 10; break;
        case 'N': n += digits; break;
        case 'U': n += 30; break;
        default: break;                                  // nothing the host puts in
        }
    }
    return n;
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
constexpr std::string_view kBatchKept = "REM kept ";

// The host's command as cmd is to run it from a CALL line: each code the batch argument that
// brings its value (%~2 for the first, the chain's number being %1), a literal % written
// so that it survives both of CALL's expansions, a % the host would drop dropped.
std::string called_line(std::string_view command) {
    const std::string codes = logon_codes(command);
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != '%') {
            out += command[i];
            continue;
        }
        if (++i == command.size()) break;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(command[i])));
        if (c == '%')
            out += "%%%%";
        else if (std::isalnum(static_cast<unsigned char>(c)))
            out += "%~" + std::to_string(codes.find(c) + 2);
    }
    return out;
}

// A remark's text: "%" doubled, as cmd expands a remark line too.
std::string remark_text(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

}  // namespace

std::string batch_chain_case(const KeptCommand& kept) {
    const std::string n = std::to_string(kept.number);
    // The remark ends with "]", so that no caret of the command carries it on.
    return ":kept" + n + "\r\n" + std::string(kBatchKept) + n + " [" + remark_text(kept.command) + "]\r\nCALL " +
           called_line(kept.command) + "\r\nGOTO back\r\n";
}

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
        std::string_view l = text.substr(at, end - at);
        at = end + 1;
        // "REM kept <n> [<command, % doubled>]" (the .bat)
        if (l.substr(0, kBatchKept.size()) == kBatchKept) {
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            const std::string_view rest = l.substr(kBatchKept.size());
            if (rest.size() < 4 || rest[0] < '1' || rest[0] > '9' || rest.substr(1, 2) != " [" || rest.back() != ']')
                continue;
            std::string cmd;
            const std::string_view body = rest.substr(3, rest.size() - 4);
            for (size_t i = 0; i < body.size(); ++i) {
                cmd += body[i];
                if (body[i] == '%' && i + 1 < body.size() && body[i + 1] == '%') ++i;
            }
            out.push_back(KeptCommand{rest[0] - '0', cmd});
            continue;
        }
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
