#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/common/descriptor_posix.h"
#include "platform/files/files.h"
#include "platform/files/folder_lock_file.h"
#include "platform/processes/process_table.h"

namespace platform {
namespace {

using switching::FileError;
using switching::FileOperation;
using switching::FileSystem;
using switching::FolderLock;
using switching::InputFile;
using switching::Path;
using switching::RenameResult;
using switching::RenameWindows;

// Call right after the failing call, before anything can change errno.
[[noreturn]] void fail(FileOperation operation, const Path& path, int error) {
    throw FileError(operation, path, switching::errnoCode(error), std::strerror(error));
}

class PosixInputFile final : public InputFile {
  public:
    PosixInputFile(Descriptor fd, Path path) : fd_(std::move(fd)), path_(std::move(path)) {}

    std::size_t read(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t got = ::read(fd_.get(), buffer, size);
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
    Descriptor fd_;
    Path path_;
};

// The folder's lock is one lock file outside the players' folder, named after the folder's
// inode (folder_lock_file.h), so that nothing is written into the folder, and so that the Windows
// programs under Wine take the very same lock: Wine's LockFileEx sets these byte-range locks
// through the Wine server. Open-file-description locks belong to the open file (two switches
// conflict even within one process), go with the process however it ends, and are the kind of
// lock that a network file system keeps too; flock is not used, as NFS maps it onto these very
// byte ranges. Each side marks itself first and then looks for the other's mark, so of a look
// and a switch starting together at least one sees the other: the look steps back, or the
// switch waits for it.
namespace lock_file = folder_lock_file;

struct flock byteRange(short type, lock_file::Byte byte) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(byte);
    range.l_len = 1;
    return range;
}

// Whether the lock was set; false while another holds one that conflicts.
bool trySet(const Descriptor& file, short type, lock_file::Byte byte, const Path& directory) {
    struct flock range = byteRange(type, byte);
    while (::fcntl(file.get(), F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            return false;
        }
        if (error != EINTR) {
            fail(FileOperation::LockFolder, directory, error);
        }
    }
    return true;
}

// Whether another holder has a lock on the byte that would conflict with one of this type.
bool heldElsewhere(const Descriptor& file, short type, lock_file::Byte byte,
                   const Path& directory) {
    struct flock range = byteRange(type, byte);
    if (::fcntl(file.get(), F_OFD_GETLK, &range) != 0) {
        fail(FileOperation::LockFolder, directory, errno);
    }
    return range.l_type != F_UNLCK;
}

// Whether the item at `path` is a real folder (not a link, nor reached through one) of this
// user's that grants others none of `othersMay`. Its descriptor, or none with `error` set.
Descriptor ownFolderAt(const std::string& path, mode_t othersMay, int& error) {
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0) {
        error = errno;
        return Descriptor(-1);
    }
    // The Windows programs under Wine cannot tell a link on the way from the folder's own path
    // but by the path resolved: the same test here, so that both worlds pass by the same names.
    char* resolved = ::realpath(path.c_str(), nullptr);
    const bool direct = resolved != nullptr && path == resolved;
    ::free(resolved);
    if (info.st_uid != ::geteuid() || (info.st_mode & othersMay) != 0 || !direct) {
        error = EPERM;
        return Descriptor(-1);
    }
    return folder;
}

// The folder of this user's lock files (folder_lock_file.h), made when missing.
Descriptor openLockDirectory(Path& shown) {
    const uid_t uid = ::geteuid();
    const std::string first = lock_file::temporaryFolder(uid, 0);
    int firstError = 0;
    std::optional<Descriptor> found;
    const char* runtime = ::getenv(lock_file::kRuntimeVariable);
    shown = lock_file::lockFolder(
        runtime == nullptr ? "" : runtime, uid,
        [](const std::string& path) {
            int error = 0;
            return ownFolderAt(path, S_IWGRP | S_IWOTH, error).get() >= 0;
        },
        [&](const std::string& path) {
            int error = 0;
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                error = errno;
            } else if (Descriptor folder = ownFolderAt(path, S_IRWXG | S_IRWXO, error);
                       folder.get() >= 0) {
                found.emplace(std::move(folder));
                return true;
            }
            if (path == first) {
                firstError = error;
            }
            return false;
        });
    if (shown.empty()) {
        fail(FileOperation::OpenLockFile, first, firstError);
    }
    return std::move(*found);
}

// The folder's identity, which names its lock file; a folder that cannot be opened (read) cannot
// be locked, as on Windows.
std::string lockFileName(const Path& directory) {
    struct stat folder {};
    const Descriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0 || ::fstat(opened.get(), &folder) != 0) {
        fail(FileOperation::LockFolder, directory, errno);
    }
    return lock_file::fileName(folder.st_ino);
}

// The folder's lock file, made when missing. Never a link (O_NOFOLLOW) nor a pipe (O_NONBLOCK,
// then checked), nor another user's: the lock opens nothing but its own file, and writes
// nothing into it.
Descriptor openLockFile(const Path& directory) {
    const std::string name = lockFileName(directory);
    Path lockDirectory;
    const Descriptor locks = openLockDirectory(lockDirectory);
    const Path path = lockDirectory + "/" + name;
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 1;; ++attempt) {
        int opened = ::openat(locks.get(), name.c_str(), kFlags);
        if (opened < 0 && errno == ENOENT) {
            opened = ::openat(locks.get(), name.c_str(), O_CREAT | O_EXCL | kFlags, 0600);
            if (opened < 0 && errno == EEXIST && attempt < lock_file::kLockFileTries) {
                continue;  // made by another program just now
            }
        }
        if (opened < 0) {
            fail(FileOperation::OpenLockFile, path, errno);
        }
        Descriptor file(opened);
        struct stat info {};
        if (::fstat(file.get(), &info) != 0) {
            fail(FileOperation::OpenLockFile, path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            fail(FileOperation::OpenLockFile, path, EINVAL);
        }
        if (info.st_uid != ::geteuid()) {
            fail(FileOperation::OpenLockFile, path, EPERM);
        }
        return file;
    }
}

class PosixFolderLock final : public FolderLock {
  public:
    PosixFolderLock(Descriptor file, Path directory, switching::FolderUse use)
        : file_(std::move(file)), directory_(std::move(directory)), use_(use) {}

    bool looksRunning() override {
        return use_ == switching::FolderUse::Switch &&
               heldElsewhere(file_, F_WRLCK, lock_file::Byte::Looking, directory_);
    }

  private:
    Descriptor file_;  // closing it releases every lock taken through it
    Path directory_;
    switching::FolderUse use_;
};

class PosixFileSystem final : public FileSystem {
  public:
    explicit PosixFileSystem(RenameCall rename) : rename_(rename) {}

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

    bool isBrokenLink(const Path& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
               ::stat(path.c_str(), &info) != 0;
    }

    // rename(2) renames a link itself.
    bool renameMovesLinkTarget(const Path&) override { return false; }

    std::vector<Path> listFolder(const Path& directory) override {
        const Directory folder(::opendir(directory.c_str()));
        if (folder.get() == nullptr) {
            fail(FileOperation::ListFolder, directory, errno);
        }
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
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0) {
            fail(FileOperation::ReadMarker, path, errno);
        }
        if (::fstat(fd.get(), &info) != 0) {
            fail(FileOperation::ReadMarker, path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            throw switching::notARegularFile(path);
        }
        return std::make_unique<PosixInputFile>(std::move(fd), path);
    }

    RenameResult renameFolder(const Path& from, const Path& to, const RenameWindows&) override {
        // RENAME_NOREPLACE makes "never replace" atomic. A file system without it (NFS, 9p, some
        // FUSE file systems) has no rename that cannot replace an empty folder, and a check
        // before a plain rename still leaves a gap: the rename is refused there instead.
        if (rename_(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return {RenameResult::Status::Done, {}, {}};
        }
        const int error = errno;
        const RenameResult::Status status = error == EEXIST ? RenameResult::Status::TargetExists
                                            : error == EINVAL || error == ENOSYS
                                                ? RenameResult::Status::NoSafeRename
                                                : RenameResult::Status::Failed;
        return {status, switching::errnoCode(error), std::strerror(error)};
    }

    std::size_t longestRenamePath() const override { return PATH_MAX - 1; }

    std::unique_ptr<FolderLock> lockFolder(const Path& directory,
                                           switching::FolderUse use) override {
        Descriptor file = openLockFile(directory);
        const auto markWithinAMoment = [&](short type, lock_file::Byte byte) {
            return switching::waitUntil([&] { return trySet(file, type, byte, directory); },
                                        lock_file::kMarkPatience);
        };
        if (use == switching::FolderUse::Look) {
            // A switch's mark is exclusive: the shared probes of other looks do not count.
            if (!markWithinAMoment(F_RDLCK, lock_file::Byte::Looking) ||
                heldElsewhere(file, F_RDLCK, lock_file::Byte::Switching, directory)) {
                return nullptr;
            }
        } else if (!trySet(file, F_WRLCK, lock_file::Byte::Turn, directory) ||
                   !markWithinAMoment(F_WRLCK, lock_file::Byte::Switching)) {
            return nullptr;
        }
        return std::make_unique<PosixFolderLock>(std::move(file), directory, use);
    }

    std::vector<switching::Holder> programsHolding(const std::vector<Path>& folders) override {
        return processTableHolders(folders);
    }

    Path fromMarkerBytes(std::string_view bytes) override { return Path(bytes); }
    std::string toUtf8(const Path& path) override { return path; }
    bool namesIgnoreCase() const override { return false; }

  private:
    RenameCall rename_;
};

}  // namespace

Path lockFilePath(const Path& folder) {
    const std::string name = lockFileName(folder);
    Path lockDirectory;
    openLockDirectory(lockDirectory);
    return lockDirectory + "/" + name;
}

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
    static PosixFileSystem fileSystem(::renameat2);
    return fileSystem;
}

std::unique_ptr<FileSystem> fileSystemRenamingBy(RenameCall rename) {
    return std::make_unique<PosixFileSystem>(rename);
}

}  // namespace platform
