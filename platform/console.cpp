// SPDX-License-Identifier: Apache-2.0
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/console_out.h"
#include "platform/error_text.h"
#include "platform/one_key.h"
#include "platform/os.h"

namespace platform {
namespace {

// Formats messages and results through one emitter, which appends to a capture string when one is
// set and otherwise writes to a stream, and takes keys from a script or from standard input. The
// first result that fails to reach standard output leaves its errno in result_error, which
// console_results_written later turns into a reason.
std::string* capture = nullptr;
std::string* result_capture = nullptr;
bool messages_to_stderr = false;
const std::string* keys = nullptr;
size_t key_pos = 0;
bool stdout_closed = false;  // at start: nothing written to it can arrive
int result_error = 0;        // errno of the first result that did not reach standard output

// Returns false when the text did not reach the stream whole.
bool emit(std::string* sink, std::FILE* stream, const char* fmt, va_list ap) {
    // Stays true for empty text, a formatting failure and captured text, since none of them
    // touches the stream.
    bool written = true;
    va_list ap2;
    va_copy(ap2, ap);
    // This pass only measures and uses up ap, so the second one needs the copy.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
        if (sink != nullptr)
            sink->append(buf.data(), static_cast<size_t>(n));
        else
            written = write_console_stream(stream, buf.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    return written;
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
    // Keeps the first failure; a zero errno becomes EIO, as 0 means that nothing failed.
    if (!emit(result_capture, stdout, fmt, ap) && result_error == 0) result_error = errno != 0 ? errno : EIO;
    va_end(ap);
}

void guard_standard_streams() {
    const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd < 3; ++fd) {
        struct stat st;
        // Only EBADF marks a closed descriptor; one that fails otherwise is left alone.
        if (os().fstat(fd, &st) == 0 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) stdout_closed = true;
        // The lowest free number is this one: those below it are open by now.
        const int got = os().open("/dev/null", modes[fd] | O_NOCTTY, 0);
        if (got >= 0 && got != fd) os().close(got);
    }
}

bool console_results_written(std::string& why) {
    if (result_error == 0) return true;
    why = stdout_closed ? std::string("it is closed") : error_text(result_error);
    return false;
}

void set_console_messages_to_stderr(bool on) { messages_to_stderr = on; }

int console_getch() {
    if (keys != nullptr) {
        if (key_pos >= keys->size()) return -1;
        // The cast keeps byte 0xFF as 255, apart from the -1 that means end of input.
        return static_cast<unsigned char>((*keys)[key_pos++]);
    }
    std::fflush(stdout);
    return read_one_key(STDIN_FILENO);
}

int console_answer() {
    if (keys == nullptr && isatty(STDIN_FILENO)) return console_getch();
    const int first = console_getch();
    // "yes" and a line feed give 'y' with the whole line consumed; an empty line gives the line
    // feed itself.
    for (int c = first; c >= 0 && c != '\n';) c = console_getch();
    return first;
}

void set_console_capture(std::string* sink) { capture = sink; }
void set_result_capture(std::string* sink) { result_capture = sink; }
// Only the pointer is kept, so the string must outlive its use; reading restarts at its first key.
void set_console_keys(const std::string* k) {
    keys = k;
    key_pos = 0;
}

}  // namespace platform
