// SPDX-License-Identifier: Apache-2.0
// A temporary directory for one test, entered on creation and left (and removed) at the end.
#pragma once

#include <string>

class TempDir {
public:
    // enter: change into the directory for the test's lifetime.
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string outer_;  // the directory made for the test; path_ lies inside it
    std::string path_;
    std::string old_cwd_;
    bool entered_;
};

