// SPDX-License-Identifier: Apache-2.0
// A stand-in for a Windows DOSBox, for the Windows end-to-end run (tools/windows-e2e.sh).
// It writes the arguments it was started with, one a line, to the file CANDLYTE_STAND_IN_LOG
// names, then does with them what DOSBox would do as far as the lister's output goes: each
// "-c mount X DIR" makes DIR drive X (DOSBox's quotes taken off), "-c call X:\NAME.BAT" reads
// that batch through the drives (its lines logged too, after "batch: "), and its line
// "<lister> L >Y:\OUT.TXT" writes "LISTER RAN"
// into OUT.TXT when the lister's file is there through the drives (else "NO LISTER <path>").
// It prints a line of its own to standard output and to standard error, as DOSBox talks.
// Exit status: 0, or 2 when a drive or file it was given is not there.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<char, std::string> drives;

// A DOSBox command's words: blanks between them, double quotes around one with blanks.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

// A DOS path through the mounted drives, or "".
std::string host_of(const std::string& dos) {
    if (dos.size() < 3 || dos[1] != ':' || dos[2] != '\\') return {};
    const auto d = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(dos[0]))));
    if (d == drives.end()) return {};
    std::string root = d->second;
    if (!root.empty() && root.back() == '\\') root.pop_back();
    return root + dos.substr(2);
}

bool exists(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

}  // namespace

int main(int argc, char** argv) {
    const char* log_name = std::getenv("CANDLYTE_STAND_IN_LOG");
    std::ofstream log(log_name != nullptr ? log_name : "stand-in-emulator.log", std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) log << argv[i] << "\n";
    log << "--\n";
    // DOSBox's own talk, which the caller must never see.
    std::printf("STAND-IN EMULATOR OUTPUT\n");
    std::fprintf(stderr, "STAND-IN EMULATOR MESSAGE\n");
    int status = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "-c") continue;
        const std::vector<std::string> w = words_of(argv[++i]);
        if (w.size() == 3 && w[0] == "mount" && w[1].size() == 1) {
            drives[static_cast<char>(std::toupper(static_cast<unsigned char>(w[1][0])))] = w[2];
        } else if (w.size() == 2 && w[0] == "call") {
            std::ifstream batch(host_of(w[1]), std::ios::binary);
            if (!batch) {
                log << "no batch " << w[1] << "\n";
                status = 2;
                continue;
            }
            std::string line;
            while (std::getline(batch, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                log << "batch: " << line << "\n";
                const size_t run = line.find(" L >");
                if (run == std::string::npos) continue;
                const std::string lister = host_of(line.substr(0, run));
                std::ofstream out(host_of(line.substr(run + 4)), std::ios::binary);
                if (!out) {
                    log << "no output file " << line.substr(run + 4) << "\n";
                    status = 2;
                } else if (!lister.empty() && exists(lister)) {
                    out << "LISTER RAN\r\n";
                } else {
                    out << "NO LISTER " << line.substr(0, run) << "\r\n";
                    status = 2;
                }
            }
        }
    }
    return status;
}
