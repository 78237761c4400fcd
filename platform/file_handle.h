// SPDX-License-Identifier: Apache-2.0
// An open file descriptor that closes itself: one owner at a time, moved and never
// copied, closed exactly once through the system-call seam when its owner lets it go.
#pragma once

namespace platform {

class FileHandle {
public:
    FileHandle() noexcept = default;
    // Takes ownership of `fd`; -1 (or any negative value) holds nothing.
    explicit FileHandle(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    // The descriptor, or -1; ownership stays here.
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives up ownership without closing: the caller closes what it gets.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes what is held, if anything, and takes `fd` instead. The close is never retried
    // and its error is not reported: on Linux the descriptor is gone either way.
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

}  // namespace platform
