// Who holds a folder, for the Linux programs: Linux's process table read through the C library's
// system calls (see process_table_linux.h).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/processes/process_table.h"
#include "platform/processes/process_table_linux.h"

namespace platform {
namespace {

using linux_proc::FileStatus;
using linux_proc::Opening;
using switching::Holder;
using switching::Path;

// Finds which processes hold the given folders by running a shared reader of Linux's process table
// over static wrappers of system calls. processTableHolders turns each folder into a real path,
// device and inode, and holdersFrom then questions the reader about them. Wrappers that return a
// number go through answer, which reads errno at once and negates it, so a missing file (ENOENT,
// 2) gives -2.
long answer(long result) {
    return result < 0 ? -errno : result;
}

struct LibcCalls {
    static constexpr long kNoEntry = ENOENT, kAccess = EACCES, kNameTooLong = ENAMETOOLONG;
    static_assert(linux_proc::kHere == AT_FDCWD);

    static long openAt(long from, const char* path, Opening how) {
        // O_PATH needs no read permission on the folder itself; its descriptor can anchor the
        // calls that take from, but can't be listed.
        const int flags = how == Opening::File     ? O_RDONLY
                          : how == Opening::Folder ? O_RDONLY | O_DIRECTORY
                                                   : O_PATH | O_DIRECTORY;
        return answer(::openat(static_cast<int>(from), path, flags | O_CLOEXEC));
    }
    static long read(long fd, char* buffer, std::size_t size) {
        return answer(::read(static_cast<int>(fd), buffer, size));
    }
    static void close(long fd) { ::close(static_cast<int>(fd)); }
    static long readLinkAt(long from, const char* path, char* buffer, std::size_t size) {
        return answer(::readlinkat(static_cast<int>(from), path, buffer, size));
    }
    static bool statusAt(long from, const char* path, FileStatus& status) {
        struct stat info {};
        // An empty path asks about the descriptor itself, which fstatat accepts only with
        // AT_EMPTY_PATH; otherwise it fails with ENOENT.
        if (::fstatat(static_cast<int>(from), path, &info, *path == '\0' ? AT_EMPTY_PATH : 0) !=
            0) {
            return false;
        }
        status = {info.st_dev, info.st_ino, info.st_nlink};
        return true;
    }
    static long entries(long fd, char* buffer, std::size_t size) {
        return answer(::getdents64(static_cast<int>(fd), buffer, size));
    }
    static unsigned long processId() { return static_cast<unsigned long>(::getpid()); }
};

}  // namespace

std::vector<Holder> processTableHolders(const std::vector<Path>& folders) {
    std::vector<linux_proc::Target> targets;
    std::vector<std::size_t> indices;
    for (std::size_t index = 0; index < folders.size(); ++index) {
        char* real = ::realpath(folders[index].c_str(), nullptr);
        struct stat info {};
        if (real != nullptr && ::stat(real, &info) == 0 && S_ISDIR(info.st_mode)) {
            targets.push_back({real, info.st_dev, info.st_ino});
            // Folders that don't resolve are skipped, so the caller's position is kept: of three
            // with the second missing, indices holds 0 and 2.
            indices.push_back(index);
        }
        ::free(real);
    }
    linux_proc::addAliases<LibcCalls>(targets);
    // Taken before the move below, after which the size of targets can't be relied on.
    const std::size_t count = targets.size();
    linux_proc::Reader<LibcCalls> source(std::move(targets));
    return holdersFrom(source, count, indices);
}

}  // namespace platform
