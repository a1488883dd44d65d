// The file system and the shell's folder rename, as the switching logic needs them. The core owns
// this interface; the platform implements it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace switching {

// Native path text: UTF-16 on Windows, bytes on POSIX.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using Path = std::basic_string<PathChar>;

// Owner of the shell's progress and error windows; null when there is none (and no windows).
using NativeWindow = void*;

// The shell's windows of a rename: their owner, and the progress window's title (UTF-8), which
// the front end words.
struct RenameWindows {
    NativeWindow owner = nullptr;
    std::string_view progressTitle{};
};

// What the program was doing when the system said no: the file system's calls, and the
// program's own start, which fail the same way (a code, the system's words) and are worded by the
// front ends. The window's own failures are the desktop layer's (platform/ui/ui.h).
enum class FileOperation {
    ReadMarker,
    LockFolder,
    OpenLockFile,  // path: the lock file, or the folder of the lock files
    ListFolder,
    LocateExecutable,
    ResolveFolder,  // a folder named on the command line or chosen; path: that folder
    NarrowLibrarySearch,
};

// Refusals of our own, for which the system has no code.
enum class FileCondition {
    // A pipe, a device, a socket or a folder where a regular file is read: never read, since
    // reading one can wait forever.
    NotARegularFile = 1,
    // A folder was named where something else lies.
    NotAFolder,
};

// Whose table a code comes from: errno, GetLastError(), the Windows shell's own codes for a
// failed file operation (which are no Win32 codes), or our own FileCondition.
enum class CodeSource : std::uint8_t { None, Errno, Win32, Shell, Own };

// A system's code with its source; false for no code at all. The words for it come from the
// platform, which alone can ask the system for them.
struct SystemCode {
    CodeSource source = CodeSource::None;
    int value = 0;
    explicit operator bool() const { return source != CodeSource::None; }
    friend bool operator==(const SystemCode&, const SystemCode&) = default;
};

SystemCode errnoCode(int value);
SystemCode win32Code(unsigned long value);
SystemCode shellCode(int value);
SystemCode ownCode(FileCondition condition);

// A failed file-system call: what was done, to which path, and the system's code and words.
// A plain exception holding its own words: problems and readings keep copies of it, and what()
// is the system's text for the code.
class FileError : public std::exception {
  public:
    // systemText: the system's own words for code, UTF-8, without a final period; empty where
    // the system has none.
    FileError(FileOperation operation, Path path, SystemCode code, std::string systemText);

    const char* what() const noexcept override { return systemText_.c_str(); }

    FileOperation operation() const { return operation_; }
    const Path& path() const { return path_; }
    SystemCode code() const { return code_; }
    const std::string& systemText() const { return systemText_; }

  private:
    FileOperation operation_;
    Path path_;
    SystemCode code_;
    std::string systemText_;
};

// The refusal to read something that is not a regular file, the marker read's failure.
FileError notARegularFile(const Path& path);

// Whether a failure to open a file means that it is not there.
bool isNotFound(const SystemCode& code);

struct RenameResult {
    // InUse: a file in the folder is open in another program (Windows refuses to move it).
    // Cancelled: the user stopped it in the shell's window.
    // NoSafeRename: the file system has no rename that never replaces an item (as NFS has
    // none), so nothing was renamed.
    // HiddenInTheWay: the new name looked free, yet the system says that something lies there
    // which it does not show (Wine hides a Unix link to nothing from Windows programs).
    enum class Status {
        Done,
        TargetExists,
        InUse,
        Cancelled,
        NoSafeRename,
        HiddenInTheWay,
        Failed
    };
    Status status = Status::Failed;
    SystemCode code{};         // the system's code, where it gave one
    std::string systemText{};  // the system's own words for code, UTF-8, where it has them

    bool done() const { return status == Status::Done; }
};

// A program that holds a texture set: a file open or mapped, or its working folder, inside it.
// Renaming the set would take the files away from under it.
struct Holder {
    // Its file name as a player knows it, UTF-8: "symulator.exe" for a Windows program under
    // Wine, whose own process or whose Wine server holds the files.
    std::string program{};
    unsigned long pid = 0;
    // The folders asked about that it holds, by their index in the question, ascending.
    std::vector<std::size_t> folders{};
    // The Wine prefix (its path, UTF-8) whose server holds the files for one of its programs
    // without telling which: this is one of those that may; empty when its own files tell.
    std::string candidateIn{};
    friend bool operator==(const Holder&, const Holder&) = default;
};

// A file opened for reading; closed by the destructor on every path.
class InputFile {
  public:
    virtual ~InputFile() = default;
    // Fills up to size bytes; 0 at the end of the file. Throws FileError.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Who works in a program directory: looks only read it and share it, a switch renames in it and
// needs it alone.
enum class FolderUse { Look, Switch };

// Held while one switch or one look works in a program directory; released by the destructor.
class FolderLock {
  public:
    virtual ~FolderLock() = default;
    // A switch's lock keeps new looks out from the start; this says whether looks that began
    // before it are still reading. Always false for a look's lock.
    virtual bool looksRunning() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Full path of the running executable. Throws FileError.
    virtual Path executablePath() = 0;
    virtual bool isDirectory(const Path& path) = 0;
    // Any kind of item, broken links included.
    virtual bool exists(const Path& path) = 0;
    // A link whose target is not there.
    virtual bool isBrokenLink(const Path& path) = 0;
    // A link to a folder that this system's rename would not rename but replace by its target,
    // moved in its place (Wine's rename of a Unix link does so): such a set is never renamed.
    virtual bool renameMovesLinkTarget(const Path& path) = 0;
    // The names of the items in a folder, in no particular order, without "." and "..".
    // Throws FileError.
    virtual std::vector<Path> listFolder(const Path& directory) = 0;
    // Opens a regular file (links followed) without waiting for a pipe or device; anything
    // else is refused with FileCondition::NotARegularFile. Throws FileError.
    virtual std::unique_ptr<InputFile> openForReading(const Path& path) = 0;
    // Renames a folder without ever replacing an existing item. The shell's progress, question
    // and error windows are owned by windows.owner; with no owner there are none, and every
    // failure is in the result.
    virtual RenameResult renameFolder(const Path& from, const Path& to,
                                      const RenameWindows& windows) = 0;
    // The longest full path renameFolder accepts, in PathChar units.
    virtual std::size_t longestRenamePath() const = 0;
    // The lock of a program directory for one use, without waiting: a look's is null while a
    // switch holds the folder, a switch's only while another switch does (see looksRunning).
    // Every spelling of the folder finds the same lock. Throws FileError when the directory
    // cannot be locked at all.
    virtual std::unique_ptr<FolderLock> lockFolder(const Path& directory, FolderUse use) = 0;

    // The programs that hold any of these folders (full paths; one that is not there has no
    // holder), in ascending order of pid, this program left out. A snapshot: a program may take
    // a folder right after. Empty where the system itself refuses to rename a folder holding an
    // open file (Windows). What cannot be read is passed over; never throws.
    virtual std::vector<Holder> programsHolding(const std::vector<Path>& folders) = 0;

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

// Asks ready() until it says yes or patience has passed (asking at least once); whether it did.
// The waits on the folder's lock: its holders release it without telling anyone.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds patience);

}  // namespace switching
