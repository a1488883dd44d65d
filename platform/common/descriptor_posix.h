// An open POSIX file descriptor and an open directory stream, each closed by its owner on every
// path.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace platform {

// Owned from the moment open returns, so that no later failure (an allocation, a refusal)
// leaves it open; negative for none.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    // Closes it now; false when the close reports a failure (a write that did not reach the
    // disk, say).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

// An open directory stream (opendir); null for none.
class Directory {
  public:
    explicit Directory(DIR* directory) : directory_(directory) {}
    Directory(Directory&& other) noexcept : directory_(std::exchange(other.directory_, nullptr)) {}
    ~Directory() {
        if (directory_ != nullptr) {
            ::closedir(directory_);
        }
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    Directory& operator=(Directory&&) = delete;
    DIR* get() const { return directory_; }

  private:
    DIR* directory_;
};

}  // namespace platform
