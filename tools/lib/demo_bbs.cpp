// SPDX-License-Identifier: Apache-2.0
#include "tools/lib/demo_bbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "driver/host/host_records.h"
#include "platform/error_text.h"
#include "tools/lib/files.h"
#include "tools/lib/host_ini.h"

namespace {

// Makes each parent in turn: "/a/b" gives "/a" at the second slash and "/a/b" at the end, which
// the loop reaches by running one step past the last character. A leading slash leaves cur empty
// and is skipped. EEXIST is no failure, so a tree can be written over an earlier one; after any
// other error errno is left for the caller's message.
bool make_dirs(const std::string& dir) {
    std::string cur;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
        if (i < dir.size()) cur += dir[i];
    }
    return true;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The text recorded in the config files, not the place where the directory is made: make_demo_bbs
// creates its own fixed names under dir even when this is overridden.
std::string gfiles_text(const DemoOptions& o) {
    if (!o.gfiles_dir_text.empty()) return o.gfiles_dir_text;
    return o.flavour == DemoFlavour::dos ? "GFILES\\" : o.flavour == DemoFlavour::host5 ? "gfiles" : "gfiles/";
}

std::string data_text(const DemoOptions& o) {
    if (!o.data_dir_text.empty()) return o.data_dir_text;
    return o.flavour == DemoFlavour::dos ? "DATA\\" : o.flavour == DemoFlavour::host5 ? "data" : "data/";
}

}  // namespace

// Takes the directory texts from the same helpers as the config.dat image, so the two files agree.
// Strings of variable content go through json_string; the last member has no comma, so a new one
// must go before it or add one.
std::string demo_config_json(const DemoOptions& o) {
    std::string s = "{\n    \"config\": {\n";
    s += "        \"header\": {\n";
    s += "            \"config_revision_number\": 3,\n";
    s += "            \"written_by_wwiv_num_version\": 560,\n";
    s += "            \"written_by_wwiv_version\": \"5.6.0\"\n";
    s += "        },\n";
    s += "        \"systemname\": \"Candlyte Demo BBS\",\n";
    s += "        \"sysopname\": " + json_string(o.sysop_name) + ",\n";
    s += "        \"gfilesdir\": " + json_string(gfiles_text(o)) + ",\n";
    s += "        \"datadir\": " + json_string(data_text(o)) + ",\n";
    s += "        \"num_instances\": " + std::to_string(o.instances) + ",\n";
    s += "        \"userreclen\": " + std::to_string(o.user_record_length) + "\n";
    s += "    }\n}\n";
    return s;
}

// Directories come first, as the later writes need them. The first failure returns at once and
// leaves what was already written in place.
std::string make_demo_bbs(const std::string& dir, const DemoOptions& o) {
    const bool dos = o.flavour == DemoFlavour::dos;
    const std::string gfiles = dos ? "GFILES" : "gfiles";
    const std::string data = dos ? "DATA" : "data";
    if (!make_dirs(dir) || !make_dirs(dir + "/" + gfiles) || !make_dirs(dir + "/" + data))
        return "cannot create the directories under " + dir + ": " + platform::error_text(errno);

    HostConfig config;
    config.set_text(HostConfig::gfiles_dir_offset, HostConfig::gfiles_dir_width, gfiles_text(o));
    config.set_text(HostConfig::data_dir_offset, kDataDirWidth, data_text(o));
    config.set_text(HostConfig::sysop_name_offset, kSysopNameWidth, o.sysop_name);
    config.set_logon_event(o.logon_event);
    config.set_user_record_length(o.user_record_length);
    const std::string config_name = dir + (dos ? "/CONFIG.DAT" : "/config.dat");
    // Built with an explicit length, since the image is binary and may hold zero bytes.
    std::string config_bytes(reinterpret_cast<const char*>(config.image), sizeof config.image);
    // 5.x keeps more after the 4.x record: zeros stand in for it.
    if (o.flavour == DemoFlavour::host5) config_bytes.resize(6228, '\0');
    if (!write_file(config_name, config_bytes)) return "cannot write " + config_name;
    if (o.config_json || o.flavour == DemoFlavour::host5) {
        const std::string json_name = dir + "/config.json";
        const std::string json = demo_config_json(o);
        if (!write_file(json_name, dos ? to_crlf(json) : json)) return "cannot write " + json_name;
    }

    if (o.lister) {
        // Not the lister itself, which is a program of its own: a file of its name, so that
        // /INSTALL has something to point the logon event at. DOS runs an image without the
        // MZ signature as a .COM whatever its name: this one prints a line and ends.
        const std::string lister_name = dir + (dos ? "/CANDLYTE.EXE" : "/candlyte.exe");
        // The length is given because the bytes include a zero: a plain C string would stop after
        // eight of them. The 1 taken off is the literal's own terminator.
        if (!write_file(lister_name, std::string(kListerStandIn, sizeof kListerStandIn - 1)))
            return "cannot write " + lister_name;
    }

    // Record 0 is blank; record 1 is the sysop with a birthday; record 2 another caller.
    const size_t len = o.user_record_length;
    // Records lie back to back, record n starting at n * len; with the default length of 1024 the
    // file is 3072 bytes. The zero fill also ends the names put in below.
    std::string users(len * 3, '\0');
    // Bytes that would pass the record's end are dropped, so a short record length cannot spill a
    // field into the next record or past the buffer.
    auto put = [&](size_t rec, size_t off, const std::string& bytes) {
        for (size_t i = 0; i < bytes.size() && off + i < len; ++i) users[rec * len + off + i] = bytes[i];
    };
    put(1, 0, o.sysop_name);
    put(1, HostUserRecord::birth_month_offset, std::string(1, static_cast<char>(o.birth_month)));
    put(1, HostUserRecord::birth_day_offset, std::string(1, static_cast<char>(o.birth_day)));
    put(1, HostUserRecord::birth_year_offset, std::string(1, static_cast<char>(o.birth_year)));
    put(2, 0, "DEXTER OAKHOLLOW");
    // One write covers three bytes from the month's offset on, 12, 25 and 75, so it relies on the
    // day and year following the month directly.
    put(2, HostUserRecord::birth_month_offset, std::string("\x0C\x19\x4B", 3));
    const std::string users_name = dir + "/" + data + (dos ? "/USER.LST" : "/user.lst");
    if (!write_file(users_name, users)) return "cannot write " + users_name;

    std::string ini;
    switch (o.ini) {
    case DemoIni::none:
        // Success, not an error: the INI file is the last thing written. A step added after this
        // switch would be skipped for this choice.
        return {};
    case DemoIni::own:
        ini = host_ini_text({o.logon_cmd});
        break;
    case DemoIni::copy:
        if (!read_file(o.ini_source, ini)) return "cannot read " + o.ini_source;
        break;
    }
    const std::string ini_name = dir + (dos ? "/WWIV.INI" : "/wwiv.ini");
    // Only the text files get DOS line ends; the config image and user records are written as they
    // are, since a changed byte 10 would shift everything after it.
    if (!write_file(ini_name, dos ? to_crlf(ini) : ini)) return "cannot write " + ini_name;
    return {};
}
