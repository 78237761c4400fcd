// SPDX-License-Identifier: Apache-2.0
// The Windows console as the program's display, through the classic console API, which
// every Windows version (and wine) renders exactly: the cells go out as code page 437
// glyphs in UTF-16 with their PC attributes, a second screen buffer is the alternate screen,
// and keys come as input records whose scan codes are the PC's own.
#include "platform/terminal.h"

#include <windows.h>

#include <io.h>
#include <termios.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_display.h"
#include "platform/win/console_guard.h"
#include "platform/win/console_record.h"

namespace platform {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

HANDLE handle_of(int fd) {
    const intptr_t h = _get_osfhandle(fd);
    return h == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(h);
}

bool is_console(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

class ConsoleDisplay;
ConsoleDisplay* open_display = nullptr;

class ConsoleDisplay final : public Display {
public:
    ConsoleDisplay(HANDLE in, HANDLE shown, HANDLE screen, bool mono, Charset charset)
        : in_(in), shown_(shown), screen_(screen), mode_(mono ? 7 : 3), charset_(charset),
          cells_(static_cast<size_t>(kColumns) * (kRows + 1), 0x0720) {
        open_display = this;
        set_console_give_back(give_back);
    }

    ~ConsoleDisplay() override {
        stop_terminal_guard();
        open_display = nullptr;
        CloseHandle(screen_);
    }

    BiosVideo bios() override { return {mode_, kColumns, kRows - 1}; }
    uint16_t* video_memory() override { return cells_.data(); }

    void present() override {
        std::vector<CHAR_INFO> out(static_cast<size_t>(kColumns) * kRows);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t code = static_cast<uint8_t>(cells_[i] & 0xFF);
            out[i].Char.UnicodeChar = charset_ == Charset::ascii
                                          ? static_cast<WCHAR>(static_cast<unsigned char>(cp437_ascii(code)))
                                          : static_cast<WCHAR>(cp437_to_unicode(code));
            out[i].Attributes = static_cast<WORD>(cells_[i] >> 8);
        }
        SMALL_RECT area = {0, 0, kColumns - 1, kRows - 1};
        WriteConsoleOutputW(screen_, out.data(), {kColumns, kRows}, {0, 0}, &area);
        // A cursor parked below the screen is hidden, as it is off a PC's screen.
        CONSOLE_CURSOR_INFO info = {25, cursor_row_ < kRows && cursor_col_ < kColumns};
        SetConsoleCursorInfo(screen_, &info);
        if (info.bVisible) SetConsoleCursorPosition(screen_, {static_cast<SHORT>(cursor_col_), static_cast<SHORT>(cursor_row_)});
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
        pump(false);
        return !keys_.empty();
    }

    uint8_t read_key() override {
        wait_for_input();
        const uint8_t k = keys_.front();
        keys_.pop_front();
        return k;
    }

    void wait_for_input() override {
        while (keys_.empty()) pump(true);
    }

    void beep(unsigned hz, unsigned ms) override { Beep(hz, ms); }

private:
    static void give_back() {
        if (open_display != nullptr) SetConsoleActiveScreenBuffer(open_display->shown_);
    }

    // Takes the console's waiting input (waiting for some first when `block`): key presses
    // become key codes, a new window size repaints.
    void pump(bool block) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(in_, &waiting)) end_after_hangup();
        if (waiting == 0) {
            if (!block) return;
            if (WaitForSingleObject(in_, INFINITE) != WAIT_OBJECT_0) end_after_hangup();
        }
        INPUT_RECORD records[64];
        DWORD got = 0;
        if (!ReadConsoleInputW(in_, records, 64, &got)) end_after_hangup();
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown) {
                for (WORD n = 0; n < (r.Event.KeyEvent.wRepeatCount ? r.Event.KeyEvent.wRepeatCount : 1); ++n)
                    console_key_codes(console_key_press(r.Event.KeyEvent), keys_);
            } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                present();
            }
        }
    }

    HANDLE in_;
    HANDLE shown_;   // the screen buffer that was showing: given back at the end
    HANDLE screen_;  // ours, the alternate screen
    uint8_t mode_;
    Charset charset_;
    std::vector<uint16_t> cells_;
    std::deque<uint8_t> keys_;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_col_ = 0;
};

}  // namespace

bool terminal_available() { return is_console(0) && is_console(1); }

std::unique_ptr<Display> open_terminal_display(const TerminalSettings& settings, std::string& error) {
    if (!is_console(settings.in_fd) || !is_console(settings.out_fd)) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    HANDLE in = handle_of(settings.in_fd), shown = handle_of(settings.out_fd);
    TerminalGuardSetup setup;
    setup.in_fd = settings.in_fd;
    setup.out_fd = settings.out_fd;
    if (tcgetattr(settings.in_fd, &setup.saved) != 0) {
        error = "cannot read the console's modes";
        return nullptr;
    }
    // Keys as records: no line editing, no echo; Ctrl-C a key like any other where the
    // console allows it; new window sizes reported.
    setup.raw = setup.saved;
    setup.raw.c_lflag = 0;
    HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        error = "cannot create a screen buffer on the console";
        return nullptr;
    }
    // The buffer holds at least the PC's 80 x 25, whatever the window shows of it.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info)) {
        COORD size = info.dwSize;
        if (size.X < kColumns) size.X = kColumns;
        if (size.Y < kRows) size.Y = kRows;
        SetConsoleScreenBufferSize(screen, size);
    }
    if (!start_terminal_guard(setup, error)) {
        CloseHandle(screen);
        return nullptr;
    }
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                   ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE)) |
                           ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    auto display = std::make_unique<ConsoleDisplay>(in, shown, screen, settings.no_color, settings.charset);
    SetConsoleActiveScreenBuffer(screen);
    return display;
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
