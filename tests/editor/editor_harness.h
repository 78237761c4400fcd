// SPDX-License-Identifier: Apache-2.0
// A demo BBS in a temporary directory, its settings loaded as the start-up does, and the
// editor run on an in-memory screen with a scripted keyboard. The display keeps a picture
// of the visible screen before every key code is read, so a test can look at any state the
// operator saw.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/session.h"
#include "driver/settings.h"
#include "platform/key_decoder.h"
#include "platform/memory_display.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"

namespace editor_test {

using platform::scan::kDown;
using platform::scan::kF1;
using platform::scan::kF10;
using platform::scan::kF5;
using platform::scan::kLeft;
using platform::scan::kUp;

// The visible screen at one moment.
struct Shot {
    std::vector<uint16_t> cells;
    int columns = 80;
    uint8_t cursor_col = 0, cursor_row = 0;
    std::string text(int x, int y, int n) const;  // characters, 0 read as a blank
    std::string row(int y) const { return text(0, y, columns); }
    uint8_t attr(int x, int y) const { return static_cast<uint8_t>(cells[y * columns + x] >> 8); }
    uint8_t ch(int x, int y) const { return static_cast<uint8_t>(cells[y * columns + x] & 0xFF); }
    // True when the n cells from (x, y) all hold `a`.
    bool attrs_are(int x, int y, int n, uint8_t a) const;
    // Rows as UTF-8 text, each followed by its attributes in hex: the golden-file form.
    std::string dump() const;
};

class ScriptDisplay : public platform::MemoryDisplay {
public:
    using platform::MemoryDisplay::MemoryDisplay;
    uint8_t read_key() override;
    Shot shot() const;

    // shots[i] is the screen just before key code i was read.
    std::vector<Shot> shots;
    // Run just before key code i is read (to lift an injected fault, say).
    std::map<size_t, std::function<void()>> before_key;
    // Key codes queued so far: the index the next pushed code will have.
    size_t queued = 0;

    void key(uint8_t code) {
        push_keys({code});
        ++queued;
    }
    void ext(uint8_t scan) {
        push_extended(scan);
        queued += 2;
    }
    void type(const std::string& text) {
        push_text(text);
        queued += text.size();
    }

private:
    size_t read_ = 0;
};

// The delays asked for and, for each, the screen as last presented before it.
struct ClockRecord {
    std::vector<unsigned> delays;
    std::vector<Shot> frames_at_delay;
};

struct HarnessOptions {
    DemoFlavour flavour = DemoFlavour::dos;
    uint8_t video_mode = 3;
    DemoOptions demo{};  // flavour is taken from above
    // Write the section once before the editor starts, so an unchanged run leaves the file
    // exactly as it was (otherwise the "$" paths of a fresh section are still to be written
    // back as the GFILES directory).
    bool settle = true;
    // Local date and time the clock reports.
    int year = 1995, month = 6, day = 15;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    // Runs the editor once on the loaded settings; returns what run_editor returned.
    bool run(const std::string& display_path = "C:\\BBS\\WWIV.INI");

    // Makes both copies hold the same changed values, as if they had been loaded so.
    void preset(const std::function<void(ListerSettings&)>& change);

    std::string ini_name() const;  // the host file name of WWIV.INI in this tree
    std::string ini_bytes() const;
    // The file as it was before the editor ran.
    const std::string& ini_before() const { return ini_before_; }
    // The file before the run with the section's lines replaced by `lines`, in the line ends
    // the section already used: what a save of those values must leave.
    std::string ini_with_section(const std::vector<std::string>& lines) const;
    // The thirteen lines of the loaded settings, in file order, before any change.
    std::vector<std::string> section_before() const;

    TempDir tmp;
    std::string bbs;  // the BBS directory (tmp/BBS), the current directory while it lives
    ScriptDisplay display;
    ClockRecord clock;
    SettingsSession session;
    HostConfig config;
    HostUserRecord sysop;
    HarnessOptions options;

private:
    std::string ini_before_;
    std::string old_cwd_;
};

// An item line as the editor shows it: the label, then the value right-aligned to 42 columns.
inline std::string item_text(const std::string& label, const std::string& value) {
    return label + " " + std::string(41 - label.size() - value.size(), ' ') + value;
}

// The item of a setting, counted from 1 in the table's order.
int item_of(std::string_view key);
// `lines` with the line of the key `line` begins with replaced by it.
std::vector<std::string> with_line(std::vector<std::string> lines, const std::string& line);

// The lines store_settings writes for the demo tree's defaults, with the list paths as given.
std::vector<std::string> default_lines(const std::string& list_path);

// Reads or (with CANDLYTE_UPDATE_GOLDEN=1) writes tests/editor/golden/<name>.txt and
// returns the text it must equal.
std::string golden(const std::string& name, const std::string& actual);

}  // namespace editor_test
