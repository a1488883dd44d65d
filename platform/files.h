// The file system and the shell's folder rename, as the switching logic sees them.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Native path text: UTF-16 on Windows, bytes on POSIX.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using Path = std::basic_string<PathChar>;

// Owner of the shell's progress and error windows; null when there is none.
using NativeWindow = void*;

// A failed open or read, with the system's code (2 file not found, 3 invalid name, 4 too many
// open files, 5 access denied) or the run-time codes 100..106 for reads.
class IoError : public std::runtime_error {
  public:
    explicit IoError(int code);
    IoError(int code, const std::string& message);
    int code() const { return code_; }

  private:
    int code_;
};

// The run-time library's text for an I/O error code.
std::string ioErrorMessage(int code);

// Reading something that is not a regular file (a pipe, a device, a folder) is refused with the
// access-denied code and this message, so that it can never block.
IoError notARegularFile(const std::string& utf8Path);

struct RenameResult {
    // InUse: a file in the folder is open in another program (Windows refuses to move it).
    // Cancelled: the user cancelled in the shell's window; the folder did not move.
    enum class Status { Done, TargetExists, InUse, Cancelled, Failed };
    Status status = Status::Failed;
    std::string reason;  // the system's own words, UTF-8; empty when done

    bool done() const { return status == Status::Done; }
};

// A file opened for reading; closed by the destructor on every path.
class InputFile {
  public:
    virtual ~InputFile() = default;
    // Fills up to size bytes; 0 at the end of the file. Throws IoError.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Held while one swap works in a program directory; released by the destructor.
class FolderLock {
  public:
    virtual ~FolderLock() = default;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Full path of the running executable. Throws IoError.
    virtual Path executablePath() = 0;
    virtual bool isDirectory(const Path& path) = 0;
    // Any kind of item, broken links included.
    virtual bool exists(const Path& path) = 0;
    // The names of the items in a folder, in no particular order, without "." and "..".
    // Throws IoError.
    virtual std::vector<Path> listFolder(const Path& directory) = 0;
    // Opens a regular file (links followed) without waiting for a pipe or device; anything
    // else is refused with code 5. Throws IoError.
    virtual std::unique_ptr<InputFile> openForReading(const Path& path) = 0;
    // Renames a folder without ever replacing an existing item.
    virtual RenameResult renameFolder(const Path& from, const Path& to, NativeWindow owner) = 0;
    // The longest full path renameFolder accepts, in PathChar units.
    virtual std::size_t longestRenamePath() const = 0;
    // The exclusive lock of a program directory, or null while another swap holds it.
    // Throws IoError when the directory cannot be locked at all.
    virtual std::unique_ptr<FolderLock> lockFolder(const Path& directory) = 0;

    // Marker bytes (the system's 8-bit code page) as a path component.
    virtual Path fromMarkerBytes(std::string_view bytes) = 0;
    virtual std::string toUtf8(const Path& path) = 0;
    // Whether the file system treats "ZIMA" and "zima" as one name.
    virtual bool namesIgnoreCase() const = 0;
};

inline constexpr PathChar kSeparator = sizeof(PathChar) == 1 ? PathChar('/') : PathChar('\\');

// The directory part of a path: up to and including its last separator (or drive colon).
Path directoryOf(const Path& path);
// The part after the directory.
Path fileNameOf(const Path& path);

// ASCII text as a path; the names the tool uses itself are all ASCII.
Path asciiPath(std::string_view ascii);

// The full path of path taken against the current directory, with no "." or ".." steps; on
// POSIX links are resolved too, so the item must exist. Throws IoError.
Path absolutePath(const Path& path);

// The real file system of this build; lives as long as the program.
FileSystem& systemFileSystem();

}  // namespace platform
