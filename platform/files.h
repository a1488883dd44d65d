// The file system and the shell's folder rename, as the switching logic sees them.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
    int code() const { return code_; }

  private:
    int code_;
};

// The run-time library's text for an I/O error code.
std::string ioErrorMessage(int code);

struct RenameResult {
    enum class Status { Done, TargetExists, Failed };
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

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Full path of the running executable. Throws IoError.
    virtual Path executablePath() = 0;
    virtual bool isDirectory(const Path& path) = 0;
    // Any kind of item, broken links included.
    virtual bool exists(const Path& path) = 0;
    // Throws IoError when the file cannot be opened.
    virtual std::unique_ptr<InputFile> openForReading(const Path& path) = 0;
    // Renames a folder without ever replacing an existing item.
    virtual RenameResult renameFolder(const Path& from, const Path& to, NativeWindow owner) = 0;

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

// The real file system of this build; lives as long as the program.
FileSystem& systemFileSystem();

}  // namespace platform
