// SPDX-License-Identifier: Apache-2.0
#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/robust_io.h"

namespace platform {
namespace {

std::string* capture = nullptr;
std::string* result_capture = nullptr;
bool messages_to_stderr = false;
const std::string* keys = nullptr;
size_t key_pos = 0;

void emit(std::string* sink, std::FILE* stream, const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
        if (sink != nullptr) {
            sink->append(buf.data(), static_cast<size_t>(n));
        } else {
            std::fwrite(buf.data(), 1, static_cast<size_t>(n), stream);
            std::fflush(stream);
        }
    }
    va_end(ap2);
}

}  // namespace

void console_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(capture, messages_to_stderr ? stderr : stdout, fmt, ap);
    va_end(ap);
}

void console_result(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(result_capture, stdout, fmt, ap);
    va_end(ap);
}

void set_console_messages_to_stderr(bool on) { messages_to_stderr = on; }

int console_getch() {
    if (keys != nullptr) {
        if (key_pos >= keys->size()) return -1;
        return static_cast<unsigned char>((*keys)[key_pos++]);
    }
    std::fflush(stdout);
    struct termios saved;
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char c = 0;
    const ssize_t n = robust_read(STDIN_FILENO, &c, 1);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

int console_answer() {
    if (keys == nullptr && isatty(STDIN_FILENO)) return console_getch();
    const int first = console_getch();
    for (int c = first; c >= 0 && c != '\n';) c = console_getch();
    return first;
}

void set_console_capture(std::string* sink) { capture = sink; }
void set_result_capture(std::string* sink) { result_capture = sink; }
void set_console_keys(const std::string* k) {
    keys = k;
    key_pos = 0;
}

}  // namespace platform
