// SPDX-License-Identifier: Apache-2.0
#include "tools/lib/caller_session.h"

#include <utility>

namespace {

// Unsigned, because feed compares them with bytes cast to unsigned char; where plain char is
// signed, a received 255 would read as -1 and never match.
constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
// WILL, WONT, DO and DONT are 251 to 254, the commands followed by one option byte, so feed tests
// them as a range.
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CallerSession::CallerSession(std::vector<CallerReply> replies, std::vector<std::string> expected)
    : replies_(std::move(replies)), expected_(std::move(expected)) {}

std::string CallerSession::missing() const {
    return done() ? std::string() : expected_[next_expected_];
}

std::string CallerSession::feed(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (state_) {
        case State::text:
            if (b == kIac) state_ = State::iac;
            else if (b == 0x1b) state_ = State::esc;
            else take_char(ch, out);
            break;
        case State::iac:
            if (b == kIac) {  // an escaped 255 is a data byte
                state_ = State::text;
                take_char(ch, out);
            } else if (b == kSb) {
                state_ = State::sub;
            } else if (b >= kWill && b <= kDont) {
                state_ = State::iac_option;
            } else {
                state_ = State::text;  // a two-byte command (NOP, GA, ...)
            }
            break;
        case State::iac_option:
            state_ = State::text;
            break;
        case State::sub:
            if (b == kIac) state_ = State::sub_iac;
            break;
        case State::sub_iac:
            // Only 255 240 ends a subnegotiation. A doubled 255 inside it goes back to skipping,
            // since the payload is dropped anyway.
            state_ = b == kSe ? State::text : State::sub;
            break;
        case State::esc:
            if (ch == '[') {
                // The last sequence's characters are still here, and would spoil the comparison in
                // end_escape.
                escape_.clear();
                state_ = State::csi;
            } else {
                state_ = State::text;  // a two-byte escape (ESC 7, ESC c, ...)
            }
            break;
        case State::csi:
            // Parameters such as digits, ';' and '?' lie below 0x40, so the first byte in this
            // range is the final one. It is stored before end_escape looks, which is why that
            // compares with "6n".
            if (b >= 0x40 && b <= 0x7e) {
                escape_.push_back(ch);
                end_escape(out);
                state_ = State::text;
            } else {
                escape_.push_back(ch);
            }
            break;
        }
    }
    return out;
}

void CallerSession::end_escape(std::string& out) {
    // A terminal answers "where is the cursor?"; the BBS takes any answer as ANSI support.
    if (escape_ == "6n") out += "\x1b[1;1R";
}

void CallerSession::take_char(char c, std::string& out) {
    const auto b = static_cast<unsigned char>(c);
    // Tested unsigned so that bytes from 0x80 up are kept. What is dropped here reaches neither
    // buffer, so it cannot break up a prompt or an expected text.
    if (!(b >= 0x20 || c == '\n' || c == '\t')) return;  // CR, NUL, bell, backspace
    text_.push_back(c);
    pending_.push_back(c);
    // Each search starts where the last match ended, so matches never overlap: with "AB" and "BC"
    // expected, "ABC" satisfies only the first, as expected_from_ is then 2.
    while (next_expected_ < expected_.size()) {
        const size_t at = text_.find(expected_[next_expected_], expected_from_);
        if (at == std::string::npos) break;
        expected_from_ = at + expected_[next_expected_].size();
        ++next_expected_;
    }
    // The first reply in the list wins when two prompts end on the same character. Clearing
    // pending_ keeps a prompt from being answered again with every later character.
    for (const CallerReply& r : replies_) {
        if (r.prompt.empty()) continue;
        // Looked for after every character, so a prompt is found as it ends.
        if (pending_.find(r.prompt) != std::string::npos) {
            out += r.answer;
            pending_.clear();
            break;
        }
    }
}

std::optional<std::string> unescape_answer(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'e': out.push_back('\x1b'); break;
        case '\\': out.push_back('\\'); break;
        case 'x': {
            // A digit beyond the end counts as a bad one, so "\x4" is refused without reading past
            // the text. For "\x41" this gives 4 * 16 + 1 = 65, 'A'.
            const int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}
