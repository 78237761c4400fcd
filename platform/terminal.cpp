// SPDX-License-Identifier: Apache-2.0
// The real terminal as the program's display.
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error_text.h"
#include "platform/key_decoder.h"
#include "platform/robust_io.h"
#include "platform/signals.h"
#include "platform/term_renderer.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_display.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct WindowSize {
    int columns = 0;
    int rows = 0;
    bool known() const { return columns > 0 && rows > 0; }
    bool too_small() const { return known() && (columns < kColumns || rows < kRows); }
};

WindowSize window_size(int fd) {
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
}

// The window-size request that xterm and others honour (CSI 8 ; rows ; columns t).
std::string size_request(int columns, int rows) {
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

struct termios raw_modes(const struct termios& saved) {
    struct termios raw = saved;
    raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    // ISIG off: Ctrl-C, Ctrl-Z and Ctrl-\ are keys like any other.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(const TerminalSettings& settings, const TerminalCaps& caps, ColourDepth depth, bool mono,
                    WindowSize found)
        : in_fd_(settings.in_fd),
          out_fd_(settings.out_fd),
          esc_delay_ms_(settings.esc_delay_ms),
          mode_(mono ? 7 : 3),
          bel_(caps.bel.empty() ? std::string("\a") : caps.bel),
          renderer_(kColumns, kRows, make_options(caps, depth, settings.charset)),
          decoder_(settings.charset == Charset::cp437),
          // One spare row: the cursor may be parked below the screen, and callers write by
          // raw index.
          cells_(static_cast<size_t>(kColumns) * (kRows + 1), 0x0720) {
        // Many windows open at 80 x 24: ask once for 80 x 25, and go on as before when the
        // terminal does not oblige.
        if (found.too_small()) {
            asked_for_size_ = true;
            send(size_request(kColumns, kRows));
        }
        update_size();
    }

    ~TerminalDisplay() override { stop_terminal_guard(); }

    BiosVideo bios() override { return {mode_, kColumns, kRows - 1}; }
    uint16_t* video_memory() override { return cells_.data(); }

    void present() override {
        handle_events();
        out_.clear();
        renderer_.render(cells_.data(), cursor_row_, cursor_col_, out_);
        presented_ = true;
        send(out_);
    }

    void set_cursor(uint8_t, uint8_t row, uint8_t col) override {
        cursor_row_ = row;
        cursor_col_ = col;
    }
    void get_cursor(uint8_t, uint8_t* row, uint8_t* col) override {
        *row = cursor_row_;
        *col = cursor_col_;
    }
    uint8_t active_page() override { return 0; }

    bool key_waiting() override {
        handle_events();
        if (!decoder_.has_key()) pump(0);
        return decoder_.has_key() && !renderer_.terminal_too_small();
    }

    uint8_t read_key() override {
        wait_for_input();
        return decoder_.take_key();
    }

    void wait_for_input() override {
        handle_events();
        while (!decoder_.has_key() || renderer_.terminal_too_small()) pump(-1);
    }

    void beep(unsigned, unsigned) override { send(bel_); }

private:
    static RenderOptions make_options(const TerminalCaps& caps, ColourDepth depth, Charset charset) {
        RenderOptions o;
        o.depth = depth;
        o.charset = charset;
        if (caps.plain_ansi) {
            // Only what every BBS client understands: no cursor hiding, no column moves.
            o.hide_cursor.clear();
            o.show_cursor.clear();
            o.column_moves = false;
        } else {
            if (!caps.civis.empty()) o.hide_cursor = caps.civis;
            if (!caps.cnorm.empty()) o.show_cursor = caps.cnorm;
        }
        return o;
    }

    void update_size() {
        const WindowSize now = window_size(out_fd_);
        renderer_.set_terminal_size(now.columns, now.rows);
        // The old size goes back at the end only while the window is the size asked for; a
        // size the sysop chose afterwards is theirs to keep.
        if (asked_for_size_) put_window_size_back(now.columns == kColumns && now.rows == kRows);
    }

    // Keys typed while the screen is hidden (the terminal too small for it) do nothing:
    // the sysop cannot see what they would act on.
    void drop_hidden_keys() {
        if (renderer_.terminal_too_small()) decoder_.keys().clear();
    }

    // What is already waiting when the screen shows again was typed while it was hidden
    // (or as it came back): read and dropped, with any keys not yet taken.
    void drop_waiting_input() {
        decoder_.keys().clear();
        for (int reads = 0; reads < 64; ++reads) {
            struct pollfd pfd = {in_fd_, POLLIN, 0};
            if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN)) break;
            uint8_t buf[4096];
            const ssize_t n = ::read(in_fd_, buf, sizeof buf);
            if (n <= 0) break;  // a hang-up is noticed by the next wait
            decoder_.feed(buf, static_cast<size_t>(n));
            decoder_.keys().clear();
            last_input_ms_ = now_ms();
        }
    }

    // Resizes and resumes reported by the signal handlers: repaint what was last shown.
    void handle_events() {
        const TerminalEvents ev = take_terminal_events();
        if (ev.resized) {
            const bool was_hidden = renderer_.terminal_too_small();
            update_size();
            if (was_hidden) drop_waiting_input();
            drop_hidden_keys();
        }
        if (ev.resumed) renderer_.invalidate();
        if ((ev.resized || ev.resumed) && presented_) {
            out_.clear();
            renderer_.repaint(out_);
            send(out_);
        }
    }

    void send(const std::string& bytes) {
        if (!terminal_held()) {
            // Stopped or in the background: the screen is the shell's. Paint it all when
            // the terminal is ours again.
            renderer_.invalidate();
            return;
        }
        if (robust_write_waiting(out_fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            end_after_hangup();  // a terminal that takes nothing more is gone
    }

    // Waits up to `timeout_ms` (-1: without limit) for input or a terminal event, and
    // decodes whatever arrived. A sequence left incomplete for the Esc delay is settled.
    void pump(int timeout_ms) {
        if (decoder_.incomplete()) {
            const long long left = last_input_ms_ + esc_delay_ms_ - now_ms();
            if (left <= 0) {
                decoder_.timed_out();
                return;
            }
            if (timeout_ms < 0 || left < timeout_ms) timeout_ms = static_cast<int>(left);
        }
        struct pollfd fds[2] = {{in_fd_, POLLIN, 0}, {terminal_event_fd(), POLLIN, 0}};
        const int r = poll(fds, 2, timeout_ms);
        if (r < 0) {
            if (errno == EINTR) {
                handle_events();
                return;
            }
            end_after_hangup();
        }
        if (fds[1].revents & POLLIN) handle_events();
        if (fds[0].revents & POLLIN) {
            uint8_t buf[4096];
            const ssize_t n = ::read(in_fd_, buf, sizeof buf);
            if (n > 0) {
                const long long now = now_ms();
                // After a pause longer than the Esc delay the bytes start afresh (a LF long
                // after a CR is a key of its own).
                if (now - last_input_ms_ >= esc_delay_ms_) decoder_.timed_out();
                decoder_.feed(buf, static_cast<size_t>(n));
                drop_hidden_keys();
                last_input_ms_ = now;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                end_after_hangup();  // end of input or EIO: the terminal is gone
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            end_after_hangup();
        }
        if (decoder_.incomplete() && now_ms() - last_input_ms_ >= esc_delay_ms_) {
            decoder_.timed_out();
            drop_hidden_keys();
        }
    }

    int in_fd_;
    int out_fd_;
    int esc_delay_ms_;
    uint8_t mode_;
    std::string bel_;
    TermRenderer renderer_;
    KeyDecoder decoder_;
    std::vector<uint16_t> cells_;
    std::string out_;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_col_ = 0;
    bool presented_ = false;
    long long last_input_ms_ = 0;
    bool asked_for_size_ = false;  // the window was asked to become 80 x 25
};

}  // namespace

bool terminal_available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::unique_ptr<Display> open_terminal_display(const TerminalSettings& settings, std::string& error) {
    if (!isatty(settings.in_fd) || !isatty(settings.out_fd)) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    TerminalCaps caps;
    if (!read_terminal_caps(settings.term, settings.out_fd, caps, error)) return nullptr;

    TerminalGuardSetup setup;
    setup.in_fd = settings.in_fd;
    setup.out_fd = settings.out_fd;
    if (tcgetattr(settings.in_fd, &setup.saved) != 0) {
        error = "cannot read the terminal's modes: " + error_text(errno);
        return nullptr;
    }
    setup.raw = raw_modes(setup.saved);
    // Autowrap off, so the bottom right cell can be written without scrolling.
    setup.enter = caps.smcup + caps.smkx + "\x1b[?7l";
    if (caps.plain_ansi) {
        setup.restore = "\x1b[0m\x1b[?7h";
    } else {
        // CAN first: it ends any sequence a signal cut short.
        setup.restore =
            "\x18\x1b[0m" + (caps.cnorm.empty() ? std::string("\x1b[?25h") : caps.cnorm) + caps.rmkx + "\x1b[?7h";
    }
    // Without an alternate screen, leave a clear one rather than the program's picture.
    setup.restore += caps.rmcup.empty() ? std::string("\x1b[H\x1b[2J") : caps.rmcup;
    const WindowSize found = window_size(settings.out_fd);
    if (found.too_small()) setup.restore_size = size_request(found.columns, found.rows);

    const bool mono = caps.colors < 8 || settings.no_color;
    const ColourDepth depth = mono ? ColourDepth::mono : caps.colors >= 16 ? ColourDepth::sixteen : ColourDepth::eight;
    if (!start_terminal_guard(setup, error)) return nullptr;
    return std::make_unique<TerminalDisplay>(settings, caps, depth, mono, found);
}

std::unique_ptr<Display> open_terminal_display(Charset charset, std::string& error) {
    return open_terminal_display(terminal_settings_from_environment(charset), error);
}

std::unique_ptr<Display> open_terminal_display(std::string& error) {
    Charset charset = Charset::utf8;
    if (!choose_charset(charset_sources_from_environment(), charset, error)) return nullptr;
    return open_terminal_display(charset, error);
}

}  // namespace platform
