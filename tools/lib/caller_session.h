// SPDX-License-Identifier: Apache-2.0
// What a telnet caller of the host's BBS does with the bytes it receives, apart from the socket:
// telnet commands and terminal escapes are taken out of the text, a cursor-position query is
// answered as a terminal answers it, prompts are answered, and the expected texts are looked
// for in order. A pure function of the bytes fed, so a prompt or a command split across reads
// is tested without a BBS.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CallerReply {
    std::string prompt;  // text that, once seen, is answered ...
    std::string answer;  // ... with these bytes
};

class CallerSession {
public:
    CallerSession(std::vector<CallerReply> replies, std::vector<std::string> expected);

    // Takes bytes received from the BBS; returns the bytes to send back (answers and terminal
    // reports), in the order they became due.
    std::string feed(std::string_view bytes);

    // Every expected text has been seen, each after the one before it.
    bool done() const { return next_expected_ == expected_.size(); }
    // The first expected text not seen yet (empty when done).
    std::string missing() const;
    // The text a caller's screen showed: printable characters, line feeds and tabs.
    const std::string& text() const { return text_; }

private:
    void take_char(char c, std::string& out);
    void end_escape(std::string& out);

    enum class State { text, iac, iac_option, sub, sub_iac, esc, csi };
    std::vector<CallerReply> replies_;
    std::vector<std::string> expected_;
    size_t next_expected_ = 0;
    size_t expected_from_ = 0;  // where in text_ the next expected text may begin
    std::string text_;
    std::string pending_;  // text since the last answer, where prompts are looked for
    std::string escape_;   // the parameters of the escape sequence being read
    State state_ = State::text;
};

// "\r", "\n", "\e", "\t", "\\" and "\xHH" in a command-line answer; nullopt when malformed.
std::optional<std::string> unescape_answer(std::string_view text);
