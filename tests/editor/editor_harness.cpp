// SPDX-License-Identifier: Apache-2.0
#include "tests/editor/editor_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "dosenv/shared_file.h"
#include "driver/settings_stage.h"
#include "editor/editor.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/os.h"

namespace editor_test {
namespace {

// Builds a demo BBS in a temporary tree, loads its settings and runs the editor on a scripted
// display, which stores a Shot before it reads each key code. The clock hooks are plain functions
// and reach the harness and its date through the two globals here, so one Harness may live at a
// time. The INI helpers rebuild the file text a save should leave from the copy taken before the
// run, and the golden helper supplies expected screens.
Harness* current = nullptr;
std::time_t fixed_now = 0;

void record_delay(unsigned ms) {
    if (current == nullptr) return;
    current->clock.delays.push_back(ms);
    const auto& frames = current->display.frames;
    // The shot supplies the size and the cursor; its cells are then replaced by the last presented
    // frame, since video memory may already hold changes not yet presented.
    Shot s = current->display.shot();
    if (!frames.empty()) s.cells.assign(frames.back().begin(), frames.back().begin() + s.cells.size());
    current->clock.frames_at_delay.push_back(s);
}

std::time_t report_now() { return fixed_now; }

// Where the section's lines start and end in `file` (the section is the last in the demo
// trees), and the line end it uses.
void find_section(const std::string& file, size_t& body, std::string& eol) {
    const size_t header = file.find("[Candlyte]");
    if (header == std::string::npos) throw std::runtime_error("no [Candlyte] section");
    body = file.find('\n', header);
    if (body == std::string::npos) throw std::runtime_error("section header without a line end");
    // `body` is still the index of the line feed here, so the byte before it tells CR LF from a
    // bare LF.
    eol = file[body - 1] == '\r' ? "\r\n" : "\n";
    ++body;
    if (file.find("\n[", body) != std::string::npos) throw std::runtime_error("section is not the last");
}

}  // namespace

std::string Shot::text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // The low byte of a cell is its character, the high byte its attribute.
        const auto c = static_cast<char>(cells[y * columns + x + i] & 0xFF);
        s += c == 0 ? ' ' : c;
    }
    return s;
}

bool Shot::attrs_are(int x, int y, int n, uint8_t a) const {
    for (int i = 0; i < n; ++i)
        if (attr(x + i, y) != a) return false;
    return true;
}

std::string Shot::dump() const {
    std::string out;
    const int rows = static_cast<int>(cells.size()) / columns;
    for (int y = 0; y < rows; ++y) {
        char head[8];
        std::snprintf(head, sizeof head, "%02d|", y);
        out += head;
        for (int x = 0; x < columns; ++x) out += platform::cp437_utf8(ch(x, y));
        // Three blanks stand under the "NN|" of the row above; each attribute takes two hex
        // digits, so column x starts at 3 + 2x.
        out += "|\n   ";
        for (int x = 0; x < columns; ++x) {
            char a[3];
            std::snprintf(a, sizeof a, "%02X", attr(x, y));
            out += a;
        }
        out += "\n";
    }
    out += "cursor " + std::to_string(cursor_col) + "," + std::to_string(cursor_row) + "\n";
    return out;
}

uint8_t ScriptDisplay::read_key() {
    // The hook runs before the shot is taken, so the shot includes anything the hook does to the
    // screen. An extended key is read as two codes and gives two shots.
    auto it = before_key.find(read_);
    if (it != before_key.end()) it->second();
    shots.push_back(shot());
    ++read_;
    return MemoryDisplay::read_key();
}

Shot ScriptDisplay::shot() const {
    Shot s;
    auto* self = const_cast<ScriptDisplay*>(this);
    const platform::BiosVideo b = self->bios();
    s.columns = b.columns;
    // A row count below 25 is taken as 25: a stored 0 gives 25, and 49 gives 50.
    const int rows = b.rows_minus_1 < 24 ? 25 : b.rows_minus_1 + 1;
    const uint16_t* v = self->video_memory();
    s.cells.assign(v, v + static_cast<size_t>(rows) * b.columns);
    s.cursor_col = cursor_col;
    s.cursor_row = cursor_row;
    return s;
}

Harness::Harness(HarnessOptions o) : tmp(false), display(o.video_mode), options(o) {
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr) old_cwd_ = buf;
    bbs = tmp.path() + "/BBS";
    setenv("CANDLYTE_DRIVE_C", tmp.path().c_str(), 1);
    DemoOptions demo = o.demo;
    // The outer flavour overrides whatever `demo` holds, so ini_name() and the tree agree on the
    // file's name.
    demo.flavour = o.flavour;
    const std::string made = make_demo_bbs(bbs, demo);
    if (!made.empty()) throw std::runtime_error(made);
    if (chdir(bbs.c_str()) != 0) throw std::runtime_error("cannot enter " + bbs);

    std::tm tm{};
    // struct tm counts years from 1900 and months from 0: June 1995 is 95 and 5. With tm_isdst at
    // -1, mktime works out daylight saving itself.
    tm.tm_year = o.year - 1900;
    tm.tm_mon = o.month - 1;
    tm.tm_mday = o.day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    fixed_now = std::mktime(&tm);
    current = this;
    platform::clock().delay_ms = record_delay;
    platform::clock().now = report_now;
    display.record_frames = true;

    platform::FileHandle fd = open_shared("CONFIG.DAT", O_RDWR | kOpenBinary, kDataFileBudget);
    if (!fd) throw std::runtime_error("cannot open CONFIG.DAT");
    load_host_config(fd, config);
    fd.reset();

    std::string console;
    platform::set_console_capture(&console);
    bool ok = run_settings_stage(session, config);
    // finish() closes the first load and writes the section back; the second load then starts from
    // the settled file.
    if (ok && o.settle) {
        session.finish();
        ok = run_settings_stage(session, config);
    }
    // The capture points at a local string, so it must end before the constructor can leave, by
    // the throw below or normally.
    platform::set_console_capture(nullptr);
    if (!ok) throw std::runtime_error("settings stage failed: " + console);

    platform::FileHandle users = open_shared((config.data_dir() + "USER.LST").c_str(), O_RDONLY | kOpenBinary, kDataFileBudget);
    if (!users) throw std::runtime_error("cannot open USER.LST");
    load_sysop_record(users, config.user_record_length(), sysop);
    users.reset();

    // Taken after settling, so comparisons start from the file the editor will find.
    ini_before_ = ini_bytes();
}

Harness::~Harness() {
    // The platform must let go of the display and the hooks before the members they use are
    // destroyed.
    platform::set_display(nullptr);
    platform::reset_clock();
    platform::reset_os();
    current = nullptr;
    unsetenv("CANDLYTE_DRIVE_C");
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
    }
}

bool Harness::run(const std::string& display_path) {
    platform::set_display(&display);
    session.set_display_path(display_path);
    run_editor(session, config, sysop);
    // False once the session has recorded a failed write.
    return !session.write_failed();
}

void Harness::preset(const std::function<void(ListerSettings&)>& change) {
    change(session.working());
    // Saved, so both copies hold them as if they had been loaded so, and the file too.
    if (!session.save()) throw std::runtime_error("the preset values could not be saved");
    // Without this, ini_with_section() and section_before() would still describe the values from
    // before the preset.
    ini_before_ = ini_bytes();
}

std::string Harness::ini_name() const { return bbs + (options.flavour == DemoFlavour::dos ? "/WWIV.INI" : "/wwiv.ini"); }

std::string Harness::ini_bytes() const {
    std::string s;
    read_file(ini_name(), s);
    return s;
}

std::string Harness::ini_with_section(const std::vector<std::string>& lines) const {
    size_t body;
    std::string eol;
    find_section(ini_before_, body, eol);
    // Keeps all up to the end of the header line. find_section() has made sure that no other
    // section follows, so nothing after it is lost.
    std::string out = ini_before_.substr(0, body);
    for (const std::string& l : lines) out += l + eol;
    return out;
}

std::vector<std::string> Harness::section_before() const {
    size_t body;
    std::string eol;
    find_section(ini_before_, body, eol);
    std::vector<std::string> lines;
    size_t at = body;
    while (at < ini_before_.size()) {
        const size_t end = ini_before_.find(eol, at);
        // A last line without a line end is left out.
        if (end == std::string::npos) break;
        lines.push_back(ini_before_.substr(at, end - at));
        at = end + eol.size();
    }
    return lines;
}

int item_of(std::string_view key) {
    for (size_t i = 0; i < kSettingCount; ++i)
        if (key == kSettings[i].key) return static_cast<int>(i) + 1;
    ADD_FAILURE() << "no setting " << key;
    return 1;
}

std::vector<std::string> with_line(std::vector<std::string> lines, const std::string& line) {
    // The key ends at the first blank or '=': "CLEAR_SCREEN        =No" gives "CLEAR_SCREEN".
    // Comparing whole keys keeps one key from matching another that it begins.
    const std::string key = line.substr(0, line.find_first_of(" ="));
    for (std::string& l : lines)
        if (l.substr(0, l.find_first_of(" =")) == key) {
            l = line;
            return lines;
        }
    ADD_FAILURE() << "no line for " << key;
    return lines;
}

std::vector<std::string> default_lines(const std::string& list_path) {
    std::vector<std::string> lines;
    for (const SettingRow& row : kSettings)
        lines.push_back(key_line(row.key, row.gfiles_default ? list_path : std::string(row.default_value)));
    return lines;
}

std::string golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(CANDLYTE_SOURCE_DIR) + "/tests/editor/golden/" + name + ".txt";
    const char* update = std::getenv("CANDLYTE_UPDATE_GOLDEN");
    // In update mode the actual text is returned, so the caller's comparison passes while the file
    // is rewritten. Any value other than "1" compares as usual.
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        write_file(path, actual);
        return actual;
    }
    std::string expected;
    if (!read_file(path, expected)) ADD_FAILURE() << "missing golden file " << path;
    return expected;
}

}  // namespace editor_test
