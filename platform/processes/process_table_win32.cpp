// Who holds a folder, for the Windows programs. Windows refuses to rename a folder that holds an
// open file, so there it asks nothing. Wine renames it like Linux does, so under Wine (found at
// run time, as is every function here, so that no import tells and Windows 7 SP1 still starts
// the programs) Linux's process table is read, as the Linux programs read it: where Wine lets a
// Windows program make Linux's system calls (direct_linux_calls.h), by the same reading
// (process_table_linux.h) over those calls made directly; elsewhere through drive Z:, where each
// open of /proc is a round trip to the Wine server.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/handle_win32.h"
#include "platform/common/text_win32.h"
#include "platform/files/files.h"
#include "platform/processes/direct_linux_calls.h"
#include "platform/processes/process_table.h"
#include "platform/processes/process_table_linux.h"
#include "switching/season_name.h"

namespace platform {
namespace {

using switching::Holder;
using switching::Path;

template <typename Function>
Function exported(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

// The heap functions that free what Wine's path converters return, looked up so that the imports
// stay as pinned: only here do the programs ask for them.
struct Kernel {
    using Current = HANDLE(WINAPI*)();
    using Free = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
    Current processHeap = exported<Current>(L"kernel32.dll", "GetProcessHeap");
    Free free = exported<Free>(L"kernel32.dll", "HeapFree");

    bool available() const { return processHeap != nullptr && free != nullptr; }
};

std::wstring_view baseName(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// Case aside, as Wine compares names.
bool pathInsideWide(std::wstring_view path, std::wstring_view folder) {
    if (path.size() < folder.size() ||
        (path.size() > folder.size() && path[folder.size()] != L'\\')) {
        return false;
    }
    for (std::size_t at = 0; at < folder.size(); ++at) {
        if (switching::foldedCase(path[at]) != switching::foldedCase(folder[at])) {
            return false;
        }
    }
    return true;
}

// This program's file name, lower case: another copy of it holds no set but while it switches,
// which its lock tells.
std::wstring ownProgramName() {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    return switching::foldedText(baseName(std::wstring_view(own, length < MAX_PATH ? length : 0)));
}

// Wine's own handle table (SystemHandleInformation) would name this prefix's programs by their
// Windows process ids, but Wine 8's server crashes on that request now and then while a process
// of the prefix starts or ends, taking every program of the prefix, the host too, with it. So
// this prefix's programs are read from Linux's process table like any other process.

// ---- Linux's process table ----

// Whether a process runs this program: its first argument names it. Another copy of it holds no
// set but while it switches, which its lock tells.
bool runsThisProgram(ProcessSource& source, unsigned long pid, const std::wstring& own) {
    const std::string arguments = source.file(pid, "cmdline");
    return !own.empty() && switching::foldedText(baseName(widenUtf8(arguments.c_str()))) == own;
}

// -- by Linux's calls, made directly: through drive Z: each open of /proc is a round trip to the
// Wine server.

#if defined(__i386__) || defined(__x86_64__)
namespace linux_calls {
using Word = std::intptr_t;
#if defined(__i386__)
constexpr Word kRead = 3, kOpenAt = 295, kClose = 6, kReadlinkAt = 305, kStatAt = 300,
               kGetdents = 220, kGetpid = 20;
constexpr Word kLargeFile = 0100000;
// struct stat64 of i386: st_dev at 0, st_nlink (32 bits) at 20, st_ino at 88, 96 bytes.
constexpr std::size_t kStatSize = 96, kDeviceAt = 0, kLinksAt = 20, kInodeAt = 88;
using Links = std::uint32_t;
Word trap(Word number, Word a = 0, Word b = 0, Word c = 0, Word d = 0) {
    Word result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d)
                 : "memory");
    return result;
}
// The kernel's own entry in the process (AT_SYSINFO of /proc/self/auxv, sysenter), or null: in a
// Wine process int $0x80 takes some 4 us a call, thirty times as long.
void* kernelEntry() {
    static void* const entry = [] {
        constexpr Word kSystemInfo = 32;
        Word vector[256]{};
        const Word fd = trap(295, -100, reinterpret_cast<Word>("/proc/self/auxv"), 0);
        const Word got = fd < 0 ? 0 : trap(3, fd, reinterpret_cast<Word>(vector), sizeof vector);
        if (fd >= 0) {
            trap(6, fd);
        }
        for (Word at = 0; at + 1 < got / Word{sizeof(Word)}; at += 2) {
            if (vector[at] == kSystemInfo) {
                return reinterpret_cast<void*>(vector[at + 1]);
            }
        }
        return static_cast<void*>(nullptr);
    }();
    return entry;
}
Word call(Word number, Word a = 0, Word b = 0, Word c = 0, Word d = 0) {
    void* const entry = kernelEntry();
    if (entry == nullptr) {
        return trap(number, a, b, c, d);
    }
    Word result;
    asm volatile("call *%[entry]"
                 : "=a"(result)
                 : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), [entry] "m"(entry)
                 : "memory");
    return result;
}
#else
constexpr Word kRead = 0, kOpenAt = 257, kClose = 3, kReadlinkAt = 267, kStatAt = 262,
               kGetdents = 217, kGetpid = 39;
constexpr Word kLargeFile = 0;
// struct stat of x86-64: st_dev at 0, st_ino at 8, st_nlink (64 bits) at 16, 144 bytes.
constexpr std::size_t kStatSize = 144, kDeviceAt = 0, kLinksAt = 16, kInodeAt = 8;
using Links = std::uint64_t;
Word call(Word number, Word a = 0, Word b = 0, Word c = 0, Word d = 0) {
    Word result;
    register Word fourth asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(fourth)
                 : "rcx", "r11", "memory");
    return result;
}
#endif
constexpr Word kInterrupted = -4;  // -EINTR
constexpr Word kDirectory = 0200000, kPathOnly = 010000000, kCloseOnExec = 02000000;
constexpr Word kEmptyPath = 0x1000;  // AT_EMPTY_PATH

Word retried(Word number, Word a, Word b = 0, Word c = 0, Word d = 0) {
    Word result;
    do {
        result = call(number, a, b, c, d);
    } while (result == kInterrupted);
    return result;
}
Word word(const void* pointer) {
    return reinterpret_cast<Word>(pointer);
}
}  // namespace linux_calls

// Linux's calls for the shared reading (process_table_linux.h), with Linux's numbers of x86.
struct DirectCalls {
    static constexpr long kNoEntry = 2, kAccess = 13, kNameTooLong = 36;

    static long openAt(long from, const char* path, linux_proc::Opening how) {
        using namespace linux_calls;
        const Word flags = how == linux_proc::Opening::File     ? 0
                           : how == linux_proc::Opening::Folder ? kDirectory
                                                                : kPathOnly | kDirectory;
        return static_cast<long>(
            retried(kOpenAt, from, word(path), flags | kCloseOnExec | kLargeFile));
    }
    static long read(long fd, char* buffer, std::size_t size) {
        using namespace linux_calls;
        return static_cast<long>(retried(kRead, fd, word(buffer), static_cast<Word>(size)));
    }
    static void close(long fd) { linux_calls::call(linux_calls::kClose, fd); }
    static long readLinkAt(long from, const char* path, char* buffer, std::size_t size) {
        using namespace linux_calls;
        return static_cast<long>(
            retried(kReadlinkAt, from, word(path), word(buffer), static_cast<Word>(size)));
    }
    static bool statusAt(long from, const char* path, linux_proc::FileStatus& status) {
        using namespace linux_calls;
        alignas(8) unsigned char buffer[kStatSize + 16]{};
        if (retried(kStatAt, from, word(path), word(buffer), *path == '\0' ? kEmptyPath : 0) != 0) {
            return false;
        }
        Links links = 0;
        std::memcpy(&status.device, buffer + kDeviceAt, sizeof status.device);
        std::memcpy(&status.inode, buffer + kInodeAt, sizeof status.inode);
        std::memcpy(&links, buffer + kLinksAt, sizeof links);
        status.links = links;
        return true;
    }
    static long entries(long fd, char* buffer, std::size_t size) {
        using namespace linux_calls;
        return static_cast<long>(retried(kGetdents, fd, word(buffer), static_cast<Word>(size)));
    }
    static unsigned long processId() {
        static const auto self =
            static_cast<unsigned long>(linux_calls::call(linux_calls::kGetpid));
        return self;
    }
};

// The shared reading, this program left out.
class DirectSource final : public linux_proc::Reader<DirectCalls> {
  public:
    explicit DirectSource(std::vector<linux_proc::Target> targets)
        : Reader(std::move(targets)), own_(ownProgramName()) {}

    bool isOwn(unsigned long pid) override {
        return Reader::isOwn(pid) || runsThisProgram(*this, pid, own_);
    }

  private:
    std::wstring own_;
};

// The real path of a folder Wine names, and its identity; false if it is none.
bool unixTarget(const Kernel& kernel, const std::wstring& path, linux_proc::Target& target) {
    using UnixFileName = char*(CDECL*)(const WCHAR*);
    static const auto unixName = exported<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
    char* name = unixName == nullptr ? nullptr : unixName(path.c_str());
    if (name == nullptr) {
        return false;
    }
    const std::string unix(name);
    kernel.free(kernel.processHeap(), 0, name);
    const linux_proc::Descriptor<DirectCalls> folder(
        DirectCalls::openAt(linux_proc::kHere, unix.c_str(), linux_proc::Opening::Folder));
    const std::string opened =
        "/proc/self/fd/" + linux_proc::decimal(static_cast<unsigned long>(folder.get()));
    char text[linux_proc::kPathMax];
    linux_proc::FileStatus info;
    const long got = folder.get() < 0 ? -1
                                      : DirectCalls::readLinkAt(linux_proc::kHere, opened.c_str(),
                                                                text, sizeof text);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof text ||
        !DirectCalls::statusAt(folder.get(), "", info)) {
        return false;
    }
    target = {std::string(text, static_cast<std::size_t>(got)), info.device, info.inode};
    return true;
}
#endif

// -- through drive Z:, which maps the Unix root, where Linux's calls may not be made. Wine shows
// a link of /proc only by opening what it names, which it does read-only and without waiting
// (a FIFO without a writer does not hold it up); what is opened is told by its type, and only a
// file or a folder is named.

using GetFinalPathName = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
// Wine's own: the DOS name of a Unix path, allocated on the process heap.
using DosFileName = WCHAR*(CDECL*)(const char*);

class Search {
  public:
    explicit Search(const std::wstring& pattern)
        : handle_(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found_, FindExSearchNameMatch,
                                   nullptr, 0)) {}
    // Calls visit with each entry but "." and "..".
    template <typename Visit>
    void each(Visit visit) {
        if (!handle_.valid()) {
            return;
        }
        do {
            const std::wstring_view name = found_.cFileName;
            if (name != L"." && name != L"..") {
                visit(found_);
            }
        } while (FindNextFileW(handle_.get(), &found_));
    }

  private:
    WIN32_FIND_DATAW found_{};
    FindHandle handle_;
};

// The functions of Wine's that this reading needs.
struct DriveZ {
    const Kernel& kernel;
    GetFinalPathName finalPath =
        exported<GetFinalPathName>(L"kernel32.dll", "GetFinalPathNameByHandleW");
    DosFileName dosName = exported<DosFileName>(L"kernel32.dll", "wine_get_dos_file_name");

    bool available() const { return finalPath != nullptr && dosName != nullptr; }

    // The full path of an opened item, without "\\?\".
    std::wstring pathOf(HANDLE handle) const {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = finalPath(handle, path.data(), static_cast<DWORD>(path.size()), 0);
            if (length == 0) {
                return {};
            }
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(length + 1);
        }
        constexpr std::wstring_view kLong = L"\\\\?\\";
        return path.starts_with(kLong) ? path.substr(kLong.size()) : path;
    }

    // An item opened for no access at all: a folder or a file, never read.
    static Handle opened(const std::wstring& path) {
        return Handle(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }

    // The path of a folder or a file: empty for a FIFO, a pipe, a device or a socket.
    std::wstring pathOf(const std::wstring& path) const {
        const Handle item = opened(path);
        return item.valid() && GetFileType(item.get()) == FILE_TYPE_DISK ? pathOf(item.get())
                                                                         : std::wstring();
    }

    // The DOS path Wine gives a Unix path, without "\\?\".
    std::wstring dosPath(const std::string& unixPath) const {
        WCHAR* name = dosName(unixPath.c_str());
        if (name == nullptr) {
            return {};
        }
        std::wstring path(name);
        kernel.free(kernel.processHeap(), 0, name);
        constexpr std::wstring_view kLong = L"\\\\?\\";
        return path.starts_with(kLong) ? path.substr(kLong.size()) : path;
    }

    // A folder's inode, which Wine gives as its file index.
    std::optional<unsigned long long> inodeOf(const std::wstring& path) const {
        const Handle folder = opened(path);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!folder.valid() || !GetFileInformationByHandle(folder.get(), &info)) {
            return std::nullopt;
        }
        return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
};

struct DriveZTarget {
    std::wstring path;  // as Wine names it: "C:\Symulator\textures", "Z:\home\...\textures"
    std::string tail;   // its Unix path's end: "/Symulator/textures", "/home/.../textures"
};

// /proc through drive Z:.
class DriveZSource final : public ProcessSource {
  public:
    DriveZSource(const DriveZ& wine, std::vector<DriveZTarget> targets)
        : wine_(wine), targets_(std::move(targets)), own_(ownProgramName()) {}

    std::vector<unsigned long> processes() override {
        std::vector<unsigned long> found;
        Search(L"Z:\\proc\\*").each([&](const WIN32_FIND_DATAW& entry) {
            unsigned long pid = 0;
            const wchar_t* at = entry.cFileName;
            for (; *at >= L'0' && *at <= L'9' && pid < 100000000; ++at) {
                pid = pid * 10 + static_cast<unsigned long>(*at - L'0');
            }
            if (at != entry.cFileName && *at == L'\0') {
                found.push_back(pid);
            }
        });
        return found;
    }

    bool isOwn(unsigned long pid) override { return runsThisProgram(*this, pid, own_); }

    std::string file(unsigned long pid, std::string_view name) override {
        const Handle opened(CreateFileW(entry(pid, name).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        std::string text;
        if (!opened.valid()) {
            return text;
        }
        char buffer[16384];
        DWORD got = 0;
        while (ReadFile(opened.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text.append(buffer, got);
        }
        return text;
    }

    std::vector<std::string> descriptors(unsigned long pid) override {
        std::vector<std::string> names;
        Search(entry(pid, "fd\\*")).each([&](const WIN32_FIND_DATAW& found) {
            names.push_back(narrowUtf8(found.cFileName));
        });
        return names;
    }

    std::string linkPath(unsigned long pid, std::string_view name) override {
        return narrowUtf8(wine_.pathOf(entry(pid, name)));
    }

    void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) override {
        const std::wstring path = wine_.pathOf(entry(pid, name));
        for (std::size_t at = 0; !path.empty() && at < targets_.size(); ++at) {
            held[at] = held[at] || pathInsideWide(path, targets_[at].path);
        }
    }

    // A Unix path that ends like a folder's is given its DOS name by Wine and compared.
    void markMapped(std::string_view path, std::vector<bool>& held) override {
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            const std::string& tail = targets_[at].tail;
            if (held[at]) {
                continue;
            }
            for (std::size_t found = path.find(tail); found != std::string_view::npos;
                 found = path.find(tail, found + 1)) {
                const std::size_t end = found + tail.size();
                if ((end == path.size() || path[end] == '/') &&
                    pathInsideWide(wine_.dosPath(std::string(path)), targets_[at].path)) {
                    held[at] = true;
                    break;
                }
            }
        }
    }

    // Wine gives no device number, only the folder's inode as its file index.
    bool isPrefix(unsigned long pid, const std::string& prefix, const PrefixId& server) override {
        std::wstring path = entry(pid, "root") + widenUtf8(prefix);
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        return wine_.inodeOf(path) == server.inode;
    }

  private:
    static std::wstring entry(unsigned long pid, std::string_view name) {
        std::wstring path =
            L"Z:\\proc\\" + widenUtf8(linux_proc::decimal(pid)) + L"\\" + widenUtf8(name);
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        return path;
    }

    std::wstring variable(const wchar_t* name) const {
        using Variable = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
        static const auto get = exported<Variable>(L"kernel32.dll", "GetEnvironmentVariableW");
        std::wstring value(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                get == nullptr ? 0 : get(name, value.data(), static_cast<DWORD>(value.size()));
            if (length < value.size()) {
                value.resize(length);
                return value;
            }
            value.resize(length);
        }
    }

    const DriveZ& wine_;
    std::vector<DriveZTarget> targets_;
    std::wstring own_;
};

// The Linux processes' holders through drive Z:.
std::vector<Holder> driveZHolders(const Kernel& kernel, const std::vector<Path>& folders,
                                  const std::vector<std::size_t>& indices) {
    const DriveZ wine{kernel};
    if (!wine.available()) {
        return {};
    }
    std::vector<DriveZTarget> targets;
    std::vector<std::size_t> found;
    for (const std::size_t index : indices) {
        const std::wstring path = wine.pathOf(folders[index]);
        if (path.size() < 3 || path[1] != L':') {
            continue;
        }
        std::string tail = narrowUtf8(path.substr(2));
        for (char& c : tail) {
            c = c == '\\' ? '/' : c;
        }
        targets.push_back({path, tail});
        found.push_back(index);
    }
    const std::size_t count = targets.size();
    DriveZSource source(wine, std::move(targets));
    return holdersFrom(source, count, found);
}

// Whether Linux's calls may be made from here: see direct_linux_calls.h.
bool directLinuxCallsHere() {
#if defined(__i386__) || defined(__x86_64__)
    using Text = const char*(CDECL*)();
    using HostVersion = void(CDECL*)(const char**, const char**);
    using NativeInfo = void(WINAPI*)(LPSYSTEM_INFO);
    using Variable = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    const auto version = exported<Text>(L"ntdll.dll", "wine_get_version");
    const auto build = exported<Text>(L"ntdll.dll", "wine_get_build_id");
    const auto host = exported<HostVersion>(L"ntdll.dll", "wine_get_host_version");
    const auto native = exported<NativeInfo>(L"kernel32.dll", "GetNativeSystemInfo");
    const auto variable = exported<Variable>(L"kernel32.dll", "GetEnvironmentVariableW");
    const char* system = nullptr;
    const char* release = nullptr;
    if (host != nullptr) {
        host(&system, &release);
    }
    SYSTEM_INFO machine{};
    if (native != nullptr) {
        native(&machine);
    }
    wchar_t forced[4]{};
    const DWORD length = variable == nullptr ? 0
                                             : variable(L"ZMIENIACZ_PROC_THROUGH_DRIVE_Z", forced,
                                                        std::size(forced));
    const std::string throughDriveZ =
        length < std::size(forced) ? narrowUtf8(std::wstring(forced, length)) : "?";
    const auto text = [](const char* value) {
        return value == nullptr ? std::string_view() : std::string_view(value);
    };
    return directLinuxCalls(
        {.version = text(version == nullptr ? nullptr : version()),
         .buildId = text(build == nullptr ? nullptr : build()),
         .system = text(system),
         .x86 =
             native != nullptr && (machine.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ||
                                   machine.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64),
         .throughDriveZ = throughDriveZ});
#else
    return false;
#endif
}

}  // namespace

std::vector<Holder> processTableHolders(const std::vector<Path>& folders) {
    const Kernel kernel;
    if (!underWine() || !kernel.available()) {
        return {};
    }
    std::vector<std::size_t> indices(folders.size());
    for (std::size_t index = 0; index < folders.size(); ++index) {
        indices[index] = index;
    }
    if (!directLinuxCallsHere()) {
        return driveZHolders(kernel, folders, indices);
    }
#if defined(__i386__) || defined(__x86_64__)
    std::vector<linux_proc::Target> targets;
    std::vector<std::size_t> unixIndices;
    for (const std::size_t index : indices) {
        linux_proc::Target target;
        if (unixTarget(kernel, folders[index], target)) {
            targets.push_back(std::move(target));
            unixIndices.push_back(index);
        }
    }
    linux_proc::addAliases<DirectCalls>(targets);
    const std::size_t count = targets.size();
    DirectSource source(std::move(targets));
    return holdersFrom(source, count, unixIndices);
#else
    return {};
#endif
}

}  // namespace platform
