#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

using switching::FileError;
using switching::FileOperation;
using switching::FileSystem;
using switching::FolderLock;
using switching::InputFile;
using switching::NativeWindow;
using switching::Path;
using switching::RenameResult;

// Call right after the failing call, before anything can change errno.
[[noreturn]] void fail(FileOperation operation, const Path& path, int error) {
    throw FileError(operation, path, {error, std::generic_category()}, std::strerror(error));
}

class PosixInputFile final : public InputFile {
  public:
    PosixInputFile(int fd, Path path) : fd_(fd), path_(std::move(path)) {}
    ~PosixInputFile() override { ::close(fd_); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    std::size_t read(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            const int error = errno;
            if (error != EINTR) {
                fail(FileOperation::ReadMarker, path_, error);
            }
        }
    }

  private:
    int fd_;
    Path path_;
};

class Directory {
  public:
    explicit Directory(DIR* directory) : directory_(directory) {}
    ~Directory() { ::closedir(directory_); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return directory_; }

  private:
    DIR* directory_;
};

class PosixFolderLock final : public FolderLock {
  public:
    explicit PosixFolderLock(int fd) : fd_(fd) {}
    ~PosixFolderLock() override { ::close(fd_); }  // closing the descriptor releases the lock
    PosixFolderLock(const PosixFolderLock&) = delete;
    PosixFolderLock& operator=(const PosixFolderLock&) = delete;

  private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
  public:
    Path executablePath() override {
        std::vector<char> buffer(PATH_MAX);
        for (;;) {
            ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (got < 0) {
                fail(FileOperation::LocateExecutable, "/proc/self/exe", errno);
            }
            if (static_cast<std::size_t>(got) < buffer.size()) {
                return Path(buffer.data(), static_cast<std::size_t>(got));
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    bool isDirectory(const Path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool exists(const Path& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::vector<Path> listFolder(const Path& directory) override {
        DIR* opened = ::opendir(directory.c_str());
        if (opened == nullptr) {
            fail(FileOperation::ListFolder, directory, errno);
        }
        const Directory folder(opened);
        std::vector<Path> names;
        for (;;) {
            // readdir reports an error only through errno.
            errno = 0;
            const dirent* entry = ::readdir(folder.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    fail(FileOperation::ListFolder, directory, errno);
                }
                return names;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
    }

    std::unique_ptr<InputFile> openForReading(const Path& path) override {
        // A pipe or a device is never opened: opening or reading one can wait forever.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            throw switching::notARegularFile(path);
        }
        // Non-blocking, and checked again on the descriptor: a pipe put in the file's place
        // after the check above must not block either.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            fail(FileOperation::ReadMarker, path, errno);
        }
        auto file = std::make_unique<PosixInputFile>(fd, path);
        if (::fstat(fd, &info) != 0) {
            fail(FileOperation::ReadMarker, path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            throw switching::notARegularFile(path);
        }
        return file;
    }

    RenameResult renameFolder(const Path& from, const Path& to, NativeWindow) override {
        // RENAME_NOREPLACE makes "never replace" atomic; plain rename(2) would silently
        // replace an empty directory of the target name.
        int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        int error = rc == 0 ? 0 : errno;
        if (rc != 0 && (error == EINVAL || error == ENOSYS)) {
            // File systems without RENAME_NOREPLACE: the best that can be done is a check
            // right before the rename.
            if (exists(to)) {
                error = EEXIST;
            } else {
                rc = ::rename(from.c_str(), to.c_str());
                error = rc == 0 ? 0 : errno;
            }
        }
        if (rc == 0) {
            return {RenameResult::Status::Done, {}, {}};
        }
        return {error == EEXIST ? RenameResult::Status::TargetExists : RenameResult::Status::Failed,
                {error, std::generic_category()},
                std::strerror(error)};
    }

    std::size_t longestRenamePath() const override { return PATH_MAX - 1; }

    std::unique_ptr<FolderLock> lockFolder(const Path& directory) override {
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            fail(FileOperation::LockFolder, directory, errno);
        }
        auto lock = std::make_unique<PosixFolderLock>(fd);
        // flock, not fcntl: its locks belong to the open descriptor, so two swaps conflict even
        // within one process, and the lock goes with the process however it ends.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                return nullptr;
            }
            if (error != EINTR) {
                fail(FileOperation::LockFolder, directory, error);
            }
        }
        return lock;
    }

    Path fromMarkerBytes(std::string_view bytes) override { return Path(bytes); }
    std::string toUtf8(const Path& path) override { return path; }
    bool namesIgnoreCase() const override { return false; }
};

}  // namespace

Path absolutePath(const Path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        fail(FileOperation::ResolveFolder, path, errno);
    }
    Path full(resolved);
    ::free(resolved);
    return full;
}

FileSystem& systemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

}  // namespace platform
