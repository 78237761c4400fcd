// SPDX-License-Identifier: Apache-2.0
#include "driver/host/dos_form.h"

#include <cctype>
#include <vector>

#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/host_names.h"

std::optional<InferredDirectory> infer_dos_directory(const HostConfig& config) {
    const struct {
        std::string text;
        const char* what;
    } texts[] = {{config.gfiles_dir(), "GFILES"}, {config.data_dir(), "data"}};
    for (const auto& t : texts) {
        const std::string& s = t.text;
        if (s.size() < 3 || !platform::has_drive_letter(s) || (s[2] != '\\' && s[2] != '/')) continue;
        if (!platform::drive_root(s[0]).empty()) continue;  // a mapping says it already
        // A drive the system has is the drive the text names (Windows): it is used as written.
        if (platform::native_drive_exists(s[0])) continue;
        std::vector<std::string> parts;
        std::string cur;
        for (size_t i = 3; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == '\\' || s[i] == '/') {
                if (!cur.empty()) parts.push_back(cur);
                cur.clear();
            } else {
                cur += s[i];
            }
        }
        for (size_t k = parts.size(); k >= 1; --k) {
            std::string tail;
            for (size_t i = parts.size() - k; i < parts.size(); ++i) tail += (tail.empty() ? "" : "/") + parts[i];
            if (!platform::directory_exists(tail)) continue;
            InferredDirectory d;
            d.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
            d.dos_dir = std::string(1, d.drive) + ":\\";
            for (size_t i = 0; i + k < parts.size(); ++i) d.dos_dir += (i > 0 ? "\\" : "") + parts[i];
            d.host_dir = platform::current_dir_host();
            d.text = s;
            d.what = t.what;
            if (d.host_dir.empty()) return std::nullopt;
            return d;
        }
    }
    return std::nullopt;
}

std::string DosView::dos_of(const std::string& host) const {
    for (const auto& [letter, root] : roots) {
        if (host.compare(0, root.size(), root) != 0) continue;
        if (host.size() > root.size() && host[root.size()] != '/') continue;
        std::string rest = host.substr(root.size());
        for (char& c : rest)
            if (c == '/') c = '\\';
        if (rest.empty() || rest[0] != '\\') rest.insert(rest.begin(), '\\');
        return std::string(1, letter) + ":" + rest;
    }
    return {};
}

std::string DosView::root_of(char letter) const {
    for (const auto& [l, root] : roots)
        if (l == letter) return root;
    return {};
}

DosView native_dos_view(const HostConfig& config, const std::string& program_host_dir) {
    DosView v;
    if (config.tree == HostTree::v4 || platform::drives_are_the_systems()) return v;
    if (platform::has_drive_letter(platform::current_dir_dos())) return v;
    const std::string here = platform::current_dir_host();
    if (here.empty()) return v;
    auto next_free = [&v](char from) {
        char d = from;
        while (d < 'Z' && (!platform::drive_root(d).empty() || !v.root_of(d).empty())) ++d;
        return d;
    };
    v.roots.emplace_back(next_free('C'), here);
    if (!program_host_dir.empty() && v.dos_of(program_host_dir).empty() &&
        !platform::has_drive_letter(platform::to_dos_path(program_host_dir)))
        v.roots.emplace_back(next_free('C'), program_host_dir);
    return v;
}

std::string use_inferred_directory(const InferredDirectory& d) {
    platform::set_inferred_mapping(d.drive, d.dos_dir, d.host_dir);
    return "\nTaking this directory (" + d.host_dir + ") for " + d.dos_dir + ", since CONFIG.DAT's " + d.what +
           " directory " + d.text + " is found in it; set CANDLYTE_DRIVE_" + std::string(1, d.drive) +
           " to map the drive instead.\n";
}
