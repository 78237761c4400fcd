#include "tools/lib/demo_bbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/host_records.h"

#ifndef CANDLYTE_FIXTURES
#define CANDLYTE_FIXTURES ""
#endif

namespace {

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

}  // namespace

std::string fixtures_dir() {
    if (const char* env = std::getenv("CANDLYTE_FIXTURES"); env != nullptr && *env != '\0') return env;
    return CANDLYTE_FIXTURES "/host-ini";
}

bool read_file(const std::string& path, std::string& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string to_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string make_demo_bbs(const std::string& dir, const DemoOptions& o) {
    const bool dos = o.flavour == DemoFlavour::dos;
    const std::string gfiles = dos ? "GFILES" : "gfiles";
    const std::string data = dos ? "DATA" : "data";
    if (!make_dirs(dir) || !make_dirs(dir + "/" + gfiles) || !make_dirs(dir + "/" + data))
        return "cannot create the directories under " + dir + ": " + std::strerror(errno);

    HostConfig config;
    const std::string sep = dos ? "\\" : "/";
    config.set_text(HostConfig::gfiles_dir_offset, HostConfig::gfiles_dir_width,
                    o.gfiles_dir_text.empty() ? gfiles + sep : o.gfiles_dir_text);
    config.set_text(HostConfig::data_dir_offset, kDataDirWidth, o.data_dir_text.empty() ? data + sep : o.data_dir_text);
    config.set_text(HostConfig::sysop_name_offset, kSysopNameWidth, o.sysop_name);
    config.set_logon_event(o.logon_event);
    config.set_user_record_length(o.user_record_length);
    const std::string config_name = dir + (dos ? "/CONFIG.DAT" : "/config.dat");
    if (!write_file(config_name, std::string(reinterpret_cast<const char*>(config.image), sizeof config.image)))
        return "cannot write " + config_name;

    // Record 0 is blank; record 1 is the sysop with a birthday; record 2 another caller.
    const size_t len = o.user_record_length;
    std::string users(len * 3, '\0');
    auto put = [&](size_t rec, size_t off, const std::string& bytes) {
        for (size_t i = 0; i < bytes.size() && off + i < len; ++i) users[rec * len + off + i] = bytes[i];
    };
    put(1, 0, o.sysop_name);
    put(1, HostUserRecord::birth_month_offset, std::string(1, static_cast<char>(o.birth_month)));
    put(1, HostUserRecord::birth_day_offset, std::string(1, static_cast<char>(o.birth_day)));
    put(1, HostUserRecord::birth_year_offset, std::string(1, static_cast<char>(o.birth_year)));
    put(2, 0, "DEXTER OAKHOLLOW");
    put(2, HostUserRecord::birth_month_offset, std::string("\x0C\x19\x4B", 3));
    const std::string users_name = dir + "/" + data + (dos ? "/USER.LST" : "/user.lst");
    if (!write_file(users_name, users)) return "cannot write " + users_name;

    if (!o.ini_fixture.empty()) {
        const std::string src = o.ini_fixture.find('/') == std::string::npos ? fixtures_dir() + "/" + o.ini_fixture
                                                                            : o.ini_fixture;
        std::string ini;
        if (!read_file(src, ini)) return "cannot read " + src;
        const std::string ini_name = dir + (dos ? "/WWIV.INI" : "/wwiv.ini");
        if (!write_file(ini_name, dos ? to_crlf(ini) : ini)) return "cannot write " + ini_name;
    }
    return {};
}
