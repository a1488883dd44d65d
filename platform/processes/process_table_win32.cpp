// Who holds a folder, for the Windows programs. Windows refuses to rename a folder that holds an
// open file, so there it asks nothing. Wine renames it like Linux does, so under Wine (found at
// run time, as is every function here, so that no import tells and Windows 7 SP1 still starts
// the programs) two tables are read:
//  - Wine's handle table names the Windows programs of this prefix that hold a file or work in a
//    folder (a working folder is a handle too), each by its Windows process id, which Wine's
//    taskmgr and taskkill know it by;
//  - on a Linux host (wine_get_host_version), Linux's process table names every other process,
//    read as the Linux programs read it, by Linux's own system calls made directly: through drive
//    Z: each open of /proc would be one of the Wine server's, some 0.2 ms each. This prefix's own
//    processes and its server are left out there: the handle table told.
// What only Wine's server holds for a program of this prefix, a file mapped after its handles
// were closed, is not found.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/text_win32.h"
#include "platform/files/files.h"
#include "platform/processes/process_table.h"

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

// The process and memory functions this reading needs, looked up so that the imports stay as
// pinned: only here do the programs ask for them.
struct Kernel {
    using Current = HANDLE(WINAPI*)();
    using CurrentId = DWORD(WINAPI*)();
    using Open = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
    using Duplicate = BOOL(WINAPI*)(HANDLE, HANDLE, HANDLE, LPHANDLE, DWORD, BOOL, DWORD);
    using Free = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
    Current currentProcess = exported<Current>(L"kernel32.dll", "GetCurrentProcess");
    CurrentId currentProcessId = exported<CurrentId>(L"kernel32.dll", "GetCurrentProcessId");
    Open openProcess = exported<Open>(L"kernel32.dll", "OpenProcess");
    Duplicate duplicate = exported<Duplicate>(L"kernel32.dll", "DuplicateHandle");
    Current processHeap = exported<Current>(L"kernel32.dll", "GetProcessHeap");
    Free free = exported<Free>(L"kernel32.dll", "HeapFree");

    bool available() const {
        return currentProcess != nullptr && currentProcessId != nullptr && openProcess != nullptr &&
               duplicate != nullptr && processHeap != nullptr && free != nullptr;
    }
};

class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle) { Handle old(std::exchange(handle_, handle)); }

  private:
    HANDLE handle_;
};

std::wstring_view baseName(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

wchar_t lowered(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::wstring lowered(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) {
        c = lowered(c);
    }
    return lower;
}

// Case aside, as Wine compares names.
bool pathInsideWide(std::wstring_view path, std::wstring_view folder) {
    if (path.size() < folder.size() ||
        (path.size() > folder.size() && path[folder.size()] != L'\\')) {
        return false;
    }
    for (std::size_t at = 0; at < folder.size(); ++at) {
        if (lowered(path[at]) != lowered(folder[at])) {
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
    return lowered(baseName(std::wstring_view(own, length < MAX_PATH ? length : 0)));
}

// ---- Wine's handle table ----

using NtStatus = LONG;
constexpr NtStatus kLengthMismatch = static_cast<NtStatus>(0xC0000004);
constexpr NtStatus kBufferOverflow = static_cast<NtStatus>(0x80000005);
constexpr NtStatus kBufferTooSmall = static_cast<NtStatus>(0xC0000023);
constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kObjectNameInformation = 1;

// SYSTEM_HANDLE_TABLE_ENTRY_INFO: Wine's process ids fit in the 16 bits.
struct HandleEntry {
    USHORT pid;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
struct CountedText {  // UNICODE_STRING
    USHORT length, maximumLength;
    PWSTR buffer;
};

using QuerySystem = NtStatus(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryObject = NtStatus(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// Wine's own programs of a prefix, named only when nothing else holds the folder: they hold what
// they were started in, not what a player asked for.
constexpr std::wstring_view kWineOwnPrograms[] = {
    L"services.exe",   L"explorer.exe",        L"start.exe",   L"conhost.exe",
    L"winedevice.exe", L"plugplay.exe",        L"svchost.exe", L"rpcss.exe",
    L"wineboot.exe",   L"winemenubuilder.exe", L"tabtip.exe",  L"rundll32.exe",
};

struct Found {
    Holder holder;
    bool wineOwn = false;
};

class WineHandles {
  public:
    const Kernel kernel;

    bool available() const {
        return kernel.available() && querySystem_ != nullptr && queryObject_ != nullptr &&
               imageName_ != nullptr;
    }

    // The Windows name of what a handle names, "\??\C:\Symulator\textures"; empty if none.
    std::wstring nameOf(HANDLE handle) {
        for (;;) {
            ULONG needed = 0;
            const NtStatus status =
                queryObject_(handle, kObjectNameInformation, name_.data(),
                             static_cast<ULONG>(name_.size() * sizeof(name_[0])), &needed);
            if ((status == kBufferOverflow || status == kLengthMismatch ||
                 status == kBufferTooSmall) &&
                needed > name_.size() * sizeof(name_[0]) && needed < (1u << 20)) {
                name_.resize(needed / sizeof(name_[0]) + 1);
                continue;
            }
            if (status < 0) {
                return {};
            }
            const auto* text = reinterpret_cast<const CountedText*>(name_.data());
            return text->buffer == nullptr ? std::wstring()
                                           : std::wstring(text->buffer, text->length / 2);
        }
    }

    // Every handle of this prefix's processes; empty when the table cannot be read.
    std::vector<char> table() const {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            ULONG needed = 0;
            const NtStatus status = querySystem_(kSystemHandleInformation, buffer.data(),
                                                 static_cast<ULONG>(buffer.size()), &needed);
            if (status == kLengthMismatch && buffer.size() < (1u << 28)) {
                buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
                continue;
            }
            if (status < 0 || buffer.size() < sizeof(HandleTable)) {
                buffer.clear();
            }
            return buffer;
        }
    }

    // The holders among the Windows programs of this prefix: names are folders' handle names
    // (nameOf), found by the handle opened is the handle table's type of a file; ascending by
    // process id.
    std::vector<Found> holders(const std::vector<char>& buffer, HANDLE opened,
                               const std::vector<std::wstring>& names,
                               const std::vector<std::size_t>& indices) {
        std::vector<Found> found;
        if (buffer.empty()) {
            return found;
        }
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        const std::size_t count = std::min<std::size_t>(
            table->count, (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry));
        const DWORD self = kernel.currentProcessId();
        int fileType = -1;
        for (std::size_t at = 0; at < count; ++at) {
            const HandleEntry& entry = table->entries[at];
            if (entry.pid == self && entry.handle == reinterpret_cast<std::uintptr_t>(opened)) {
                fileType = entry.objectType;
            }
        }
        const std::wstring own = ownProgramName();
        DWORD openedPid = 0;
        Handle process;
        std::vector<bool> held;
        for (std::size_t at = 0; at <= count; ++at) {
            const HandleEntry* entry = at < count ? &table->entries[at] : nullptr;
            if (entry != nullptr && (entry->pid == self || entry->objectType != fileType)) {
                continue;
            }
            if (entry == nullptr || entry->pid != openedPid) {
                addHolder(found, process, openedPid, held, indices, own);
                if (entry == nullptr) {
                    break;
                }
                openedPid = entry->pid;
                process.reset(kernel.openProcess(
                    PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, openedPid));
                held.assign(names.size(), false);
            }
            HANDLE copy = nullptr;
            if (!process.valid() ||
                !kernel.duplicate(process.get(), reinterpret_cast<HANDLE>(entry->handle),
                                  kernel.currentProcess(), &copy, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS)) {
                continue;
            }
            const Handle copied(copy);
            const std::wstring name = nameOf(copied.get());
            for (std::size_t folder = 0; !name.empty() && folder < names.size(); ++folder) {
                held[folder] = held[folder] || pathInsideWide(name, names[folder]);
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.holder.pid < b.holder.pid; });
        return found;
    }

  private:
    void addHolder(std::vector<Found>& found, const Handle& process, DWORD pid,
                   const std::vector<bool>& held, const std::vector<std::size_t>& indices,
                   const std::wstring& own) const {
        std::vector<std::size_t> folders;
        for (std::size_t at = 0; at < held.size(); ++at) {
            if (held[at]) {
                folders.push_back(indices[at]);
            }
        }
        if (folders.empty() || !process.valid()) {
            return;
        }
        std::wstring image(32768, L'\0');
        DWORD length = static_cast<DWORD>(image.size());
        if (!imageName_(process.get(), 0, image.data(), &length)) {
            length = 0;
        }
        image.resize(length);
        const std::wstring program = lowered(baseName(image));
        if (program == own) {
            return;
        }
        bool wineOwn = false;
        for (const std::wstring_view name : kWineOwnPrograms) {
            wineOwn = wineOwn || (program == name && insideWindows(image));
        }
        found.push_back(
            {{.program = narrowUtf8(baseName(image)), .pid = pid, .folders = folders}, wineOwn});
    }

    // Inside the Windows folder: the parent of System32.
    static bool insideWindows(std::wstring_view image) {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring_view folder(system, length < MAX_PATH ? length : 0);
        const std::size_t separator = folder.find_last_of(L'\\');
        return separator != std::wstring_view::npos &&
               pathInsideWide(image.substr(0, image.find_last_of(L'\\')),
                              folder.substr(0, separator));
    }

    QuerySystem querySystem_ = exported<QuerySystem>(L"ntdll.dll", "NtQuerySystemInformation");
    QueryObject queryObject_ = exported<QueryObject>(L"ntdll.dll", "NtQueryObject");
    QueryImageName imageName_ =
        exported<QueryImageName>(L"kernel32.dll", "QueryFullProcessImageNameW");
    std::vector<std::uint64_t> name_ = std::vector<std::uint64_t>(1024);
};

// ---- Linux's process table, by Linux's calls ----

#if defined(__i386__) || defined(__x86_64__)
namespace linux_calls {
using Word = std::intptr_t;
#if defined(__i386__)
constexpr Word kRead = 3, kOpenAt = 295, kClose = 6, kReadlinkAt = 305, kStatAt = 300,
               kGetdents = 220, kGetpid = 20;
constexpr Word kLargeFile = 0100000;
// struct stat64 of i386: st_dev at 0, st_mode at 16, st_ino at 88, 96 bytes.
constexpr std::size_t kStatSize = 96, kDeviceAt = 0, kModeAt = 16, kInodeAt = 88;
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
// struct stat of x86-64: st_dev at 0, st_ino at 8, st_mode at 24, 144 bytes.
constexpr std::size_t kStatSize = 144, kDeviceAt = 0, kModeAt = 24, kInodeAt = 8;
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
constexpr Word kNoEntry = -2, kAccess = -13;
constexpr Word kDirectory = 0200000, kCloseOnExec = 02000000;
// Paths are taken from the working folder, or below an open /proc (fewer lookups).
constexpr Word kHere = -100;  // AT_FDCWD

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

class Descriptor {
  public:
    explicit Descriptor(Word fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            call(kClose, fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Word get() const { return fd_; }

  private:
    Word fd_;
};

Word open(const std::string& path, Word flags, Word from = kHere) {
    return retried(kOpenAt, from, word(path.c_str()), flags | kCloseOnExec | kLargeFile);
}

struct Status {
    unsigned long long device = 0, inode = 0;
    unsigned mode = 0;
};
// stat, which follows a link; false if it fails.
bool status(const std::string& path, Status& found, Word from = kHere) {
    alignas(8) unsigned char buffer[kStatSize + 16]{};
    if (retried(kStatAt, from, word(path.c_str()), word(buffer), 0) != 0) {
        return false;
    }
    std::memcpy(&found.device, buffer + kDeviceAt, sizeof found.device);
    std::memcpy(&found.inode, buffer + kInodeAt, sizeof found.inode);
    std::memcpy(&found.mode, buffer + kModeAt, sizeof found.mode);
    return true;
}

// The link's text, or the call's negative code.
Word readLink(const std::string& path, std::string& text, Word from = kHere) {
    char buffer[4096];
    const Word got = retried(kReadlinkAt, from, word(path.c_str()), word(buffer), sizeof buffer);
    if (got > 0 && static_cast<std::size_t>(got) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(got));
    } else {
        text.clear();
    }
    return got;
}

// Calls visit with each name in a folder; none when it cannot be read.
template <typename Visit>
void eachName(const std::string& path, Visit visit, Word from = kHere) {
    const Descriptor folder(open(path, kDirectory, from));
    if (folder.get() < 0) {
        return;
    }
    alignas(8) char buffer[32768];
    for (;;) {
        const Word got = retried(kGetdents, folder.get(), word(buffer), sizeof buffer);
        if (got <= 0) {
            return;
        }
        for (Word at = 0; at < got;) {
            // struct linux_dirent64: d_reclen at 16, d_name at 19.
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            visit(static_cast<const char*>(buffer + at + 19));
            at += length;
        }
    }
}

std::string wholeFile(const std::string& path, Word from = kHere) {
    const Descriptor file(open(path, 0, from));
    std::string text;
    if (file.get() < 0) {
        return text;
    }
    char buffer[16384];
    for (;;) {
        const Word got = retried(kRead, file.get(), word(buffer), sizeof buffer);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}
}  // namespace linux_calls

std::string_view unixBaseName(std::string_view path) {
    const std::size_t separator = path.find_last_of('/');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string hex(unsigned long long value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

std::string decimal(unsigned long value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// The prefix a Wine process runs in, as its environment names it: WINEPREFIX, else ~/.wine.
std::string prefixOf(const std::string& environment) {
    std::string prefix, home;
    for (std::size_t at = 0; at < environment.size();) {
        const std::string_view entry(environment.c_str() + at);
        if (entry.starts_with("WINEPREFIX=")) {
            prefix = entry.substr(11);
        } else if (entry.starts_with("HOME=")) {
            home = entry.substr(5);
        }
        at += entry.size() + 1;
    }
    if (prefix.empty() && !home.empty()) {
        prefix = home + "/.wine";
    }
    return prefix.empty() || prefix.front() != '/' ? std::string() : prefix;
}

struct UnixTarget {
    std::string path;  // real path
    unsigned long long device, inode;
};

// /proc by Linux's calls, as the Linux programs read it; this prefix's processes left out.
class LinuxSource final : public ProcessSource {
  public:
    explicit LinuxSource(std::vector<UnixTarget> targets)
        : targets_(std::move(targets)),
          proc_(linux_calls::open("/proc", linux_calls::kDirectory)),
          self_(static_cast<unsigned long>(linux_calls::call(linux_calls::kGetpid))),
          ownName_(narrowUtf8(ownProgramName())) {
        const std::string prefix = prefixOf(linux_calls::wholeFile("/proc/self/environ"));
        linux_calls::Status found;
        if (!prefix.empty() && linux_calls::status(prefix, found)) {
            prefix_ = PrefixId{found.device, found.inode};
            serverFolder_ = "server-" + hex(found.device) + "-" + hex(found.inode);
        }
    }

    std::vector<unsigned long> processes() override {
        std::vector<unsigned long> found;
        linux_calls::eachName(
            ".",
            [&](const char* name) {
                unsigned long pid = 0;
                const char* at = name;
                for (; *at >= '0' && *at <= '9' && pid < 100000000; ++at) {
                    pid = pid * 10 + static_cast<unsigned long>(*at - '0');
                }
                std::string exe;
                if (at == name || *at != '\0') {
                    return;
                }
                const linux_calls::Word got =
                    linux_calls::readLink(entry(pid, "exe"), exe, proc_.get());
                if ((got > 0 || (got != linux_calls::kNoEntry && got != linux_calls::kAccess)) &&
                    !ofThisPrefix(pid, exe)) {
                    found.push_back(pid);
                }
            },
            proc_.get());
        return found;
    }

    bool isOwn(unsigned long pid) override {
        if (pid == self_) {
            return true;
        }
        const std::string arguments = file(pid, "cmdline");
        std::string first = narrowUtf8(lowered(widenUtf8(arguments.c_str())));
        const std::size_t separator = first.find_last_of("\\/");
        return !ownName_.empty() &&
               (separator == std::string::npos ? first : first.substr(separator + 1)) == ownName_;
    }

    std::string file(unsigned long pid, std::string_view name) override {
        return linux_calls::wholeFile(entry(pid, name), proc_.get());
    }

    std::vector<std::string> descriptors(unsigned long pid) override {
        std::vector<std::string> names;
        linux_calls::eachName(
            entry(pid, "fd"),
            [&](const char* name) {
                if (name[0] != '.') {
                    names.emplace_back(name);
                }
            },
            proc_.get());
        return names;
    }

    std::string linkPath(unsigned long pid, std::string_view name) override {
        std::string text;
        linux_calls::readLink(entry(pid, name), text, proc_.get());
        return text;
    }

    // Nothing that a link names is opened: its text is compared, then stat tells it is the
    // folder's, whatever it is (an empty file, a FIFO, a device node inside a set).
    void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) override {
        const std::string link = entry(pid, name);
        std::string target;
        linux_calls::readLink(link, target, proc_.get());
        if (target.empty() || target.front() != '/') {
            return;  // a pipe, a socket, an anonymous file
        }
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            if (held[at] || !pathInside(target, targets_[at].path, '/')) {
                continue;
            }
            linux_calls::Status info;
            if (linux_calls::status(link, info, proc_.get()) &&
                info.device == targets_[at].device &&
                (target.size() != targets_[at].path.size() || info.inode == targets_[at].inode)) {
                held[at] = true;
            }
        }
    }

    void markMapped(std::string_view path, std::vector<bool>& held) override {
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            held[at] = held[at] || pathInside(path, targets_[at].path, '/');
        }
    }

    bool isPrefix(unsigned long pid, const std::string& prefix, const PrefixId& server) override {
        linux_calls::Status info;
        return linux_calls::status(entry(pid, "root") + prefix, info, proc_.get()) &&
               info.device == server.device && info.inode == server.inode;
    }

  private:
    // This prefix's server (working in its server folder) or a Wine process whose prefix is
    // this one: the handle table names what they hold.
    bool ofThisPrefix(unsigned long pid, const std::string& exe) {
        const std::string_view program = unixBaseName(exe);
        if (!prefix_ || !program.starts_with("wine")) {
            return false;
        }
        if (program.starts_with("wineserver")) {
            return unixBaseName(linkPath(pid, "cwd")) == serverFolder_;
        }
        const std::string prefix = prefixOf(file(pid, "environ"));
        return !prefix.empty() && isPrefix(pid, prefix, *prefix_);
    }

    static std::string entry(unsigned long pid, std::string_view name) {
        return decimal(pid) + "/" + std::string(name);
    }

    std::vector<UnixTarget> targets_;
    linux_calls::Descriptor proc_;
    unsigned long self_;
    std::string ownName_;
    std::optional<PrefixId> prefix_;
    std::string serverFolder_;
};

// Wine's, on a Linux host only: Linux's calls are made directly.
bool linuxHost() {
    using HostVersion = void(CDECL*)(const char**, const char**);
    const auto version = exported<HostVersion>(L"ntdll.dll", "wine_get_host_version");
    const char* system = nullptr;
    const char* release = nullptr;
    if (version != nullptr) {
        version(&system, &release);
    }
    return system != nullptr && std::string_view(system) == "Linux";
}

// The real path of a folder Wine names, and its identity; false if it is none.
bool unixTarget(const Kernel& kernel, const std::wstring& path, UnixTarget& target) {
    using UnixFileName = char*(CDECL*)(const WCHAR*);
    static const auto unixName = exported<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
    char* name = unixName == nullptr ? nullptr : unixName(path.c_str());
    if (name == nullptr) {
        return false;
    }
    const std::string unix(name);
    kernel.free(kernel.processHeap(), 0, name);
    const linux_calls::Descriptor folder(linux_calls::open(unix, linux_calls::kDirectory));
    linux_calls::Status info;
    const std::string opened = "/proc/self/fd/" + decimal(static_cast<unsigned long>(folder.get()));
    if (folder.get() < 0 || linux_calls::readLink(opened, target.path) <= 0 ||
        !linux_calls::status(opened, info)) {
        return false;
    }
    target.device = info.device;
    target.inode = info.inode;
    return true;
}
#endif

// Each folder is named once: where a player's program (or a Linux process) holds it, Wine's own
// programs are left out of it, and so is one left with no folder.
std::vector<Holder> withoutIdleWinePrograms(std::vector<Found> found, std::size_t folders) {
    std::vector<bool> others(folders, false);
    for (const Found& each : found) {
        for (const std::size_t folder : each.holder.folders) {
            others[folder] = others[folder] || !each.wineOwn;
        }
    }
    std::vector<Holder> holders;
    for (Found& each : found) {
        if (each.wineOwn) {
            std::erase_if(each.holder.folders, [&](std::size_t folder) { return others[folder]; });
        }
        if (!each.holder.folders.empty()) {
            holders.push_back(std::move(each.holder));
        }
    }
    return holders;
}

}  // namespace

std::vector<Holder> processTableHolders(const std::vector<Path>& folders) {
    WineHandles wine;
    if (!underWine() || !wine.available()) {
        return {};
    }
    std::vector<Handle> opened;
    std::vector<std::wstring> names;
    std::vector<std::size_t> indices;
    for (std::size_t index = 0; index < folders.size(); ++index) {
        Handle folder(CreateFileW(folders[index].c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        std::wstring name = folder.valid() ? wine.nameOf(folder.get()) : std::wstring();
        if (!name.empty()) {
            names.push_back(std::move(name));
            indices.push_back(index);
            opened.push_back(std::move(folder));
        }
    }
    if (names.empty()) {
        return {};
    }
    // The folders are open while the table is read, so that one of them gives a file's type.
    const std::vector<char> table = wine.table();
    std::vector<Found> found = wine.holders(table, opened.front().get(), names, indices);
#if defined(__i386__) || defined(__x86_64__)
    if (linuxHost()) {
        std::vector<UnixTarget> targets;
        std::vector<std::size_t> unixIndices;
        for (std::size_t at = 0; at < names.size(); ++at) {
            UnixTarget target;
            if (unixTarget(wine.kernel, folders[indices[at]], target)) {
                targets.push_back(std::move(target));
                unixIndices.push_back(indices[at]);
            }
        }
        opened.clear();
        const std::size_t count = targets.size();
        LinuxSource source(std::move(targets));
        for (Holder& holder : holdersFrom(source, count, unixIndices)) {
            found.push_back({std::move(holder), false});
        }
    }
#endif
    return withoutIdleWinePrograms(std::move(found), folders.size());
}

}  // namespace platform
