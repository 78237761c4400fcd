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
#include "platform/key_decoder.h"
#include "platform/signals.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_display.h"
#include "platform/win/console_guard.h"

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

// Extended keys by scan code: the code sent plain, with Shift, with Ctrl, with Alt.
struct Extended {
    uint8_t scan, shift, ctrl, alt;
};
constexpr Extended kExtended[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x57, 0x87, 0x89, 0x8B}, {0x58, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99}, {0x4B, 0x4B, 0x73, 0x9B},
    {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F}, {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
};

// The DOS key codes of one key press, appended to `out`.
void key_codes(const KEY_EVENT_RECORD& k, std::deque<uint8_t>& out) {
    const DWORD m = k.dwControlKeyState;
    const bool shift = (m & SHIFT_PRESSED) != 0;
    const bool ctrl = (m & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    // AltGr is Ctrl and right Alt together: it types characters, it is no Alt key.
    const bool alt = (m & LEFT_ALT_PRESSED) != 0 || ((m & RIGHT_ALT_PRESSED) != 0 && !ctrl);
    const uint8_t scan = static_cast<uint8_t>(k.wVirtualScanCode);
    const wchar_t ch = k.uChar.UnicodeChar;
    auto extended = [&](uint8_t code) {
        out.push_back(0);
        out.push_back(code);
    };
    // F11 and F12 have other second codes than their scan codes.
    if (k.wVirtualKeyCode == VK_F11 || k.wVirtualKeyCode == VK_F12) {
        const Extended& e = kExtended[k.wVirtualKeyCode == VK_F11 ? 10 : 11];
        extended(alt ? e.alt : ctrl ? e.ctrl : shift ? e.shift : static_cast<uint8_t>(k.wVirtualKeyCode == VK_F11 ? 0x85 : 0x86));
        return;
    }
    const bool keypad_or_function = (k.wVirtualKeyCode >= VK_F1 && k.wVirtualKeyCode <= VK_F10) ||
                                    (k.wVirtualKeyCode >= VK_PRIOR && k.wVirtualKeyCode <= VK_DOWN) ||
                                    k.wVirtualKeyCode == VK_INSERT || k.wVirtualKeyCode == VK_DELETE;
    if (keypad_or_function) {
        for (const Extended& e : kExtended) {
            if (e.scan != scan) continue;
            extended(alt ? e.alt : ctrl ? e.ctrl : shift ? e.shift : e.scan);
            return;
        }
    }
    if (k.wVirtualKeyCode == VK_TAB && shift) {
        extended(0x0F);
        return;
    }
    if (alt && scan != 0) {
        // Alt with a digit row key: 0x78..0x83 for 1..0, - and =; with a letter, its scan code.
        if (scan >= 0x02 && scan <= 0x0D) {
            extended(static_cast<uint8_t>(scan + 0x76));
            return;
        }
        if (ch != 0 || (scan >= 0x10 && scan <= 0x32)) {
            extended(scan);
            return;
        }
    }
    if (ch == 0) return;  // Shift, Ctrl, Alt on their own, and keys DOS had no code for
    const int code = unicode_to_cp437(static_cast<char32_t>(ch));
    if (code >= 0) out.push_back(static_cast<uint8_t>(code));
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
                    key_codes(r.Event.KeyEvent, keys_);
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
