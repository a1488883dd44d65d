#include <windows.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "platform/common/handle_win32.h"
#include "platform/common/text_win32.h"
#include "platform/files/files.h"
#include "platform/files/folder_lock_file.h"
#include "platform/processes/process_table.h"
#include "platform/shell_rename/shell_answer.h"
#include "switching/failure.h"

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

int toInt(std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw switching::Failure("text too long to convert");
    }
    return static_cast<int>(length);
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = toInt(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

// An explicit length, so an embedded NUL is converted too instead of cutting the text short.
std::wstring widen(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int length = toInt(bytes.size());
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, result.data(), size);
    return result;
}

// Call with GetLastError() read right after the failing call.
[[noreturn]] void fail(FileOperation operation, const Path& path, DWORD error) {
    throw FileError(operation, path, switching::win32Code(error),
                    systemMessage(static_cast<int>(error), path.c_str()));
}

class Win32InputFile final : public InputFile {
  public:
    Win32InputFile(Handle handle, Path path) : handle_(std::move(handle)), path_(std::move(path)) {}

    std::size_t read(char* buffer, std::size_t size) override {
        const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(handle_.get(), buffer, wanted, &got, nullptr)) {
            fail(FileOperation::ReadMarker, path_, GetLastError());
        }
        return got;
    }

  private:
    Handle handle_;
    Path path_;
};

// On Windows the folder's lock is made of named mutexes used only for their existence: a named
// object exists as long as some process holds a handle to it, and goes with the last one however
// that process ends. Ownership is not used: it belongs to a thread, and a lock may be released on
// another one. Windows has no shared mode for a mutex, and a lock file would be a file written
// into the host's folder, so three names play the parts of the lock file's three bytes
// (folder_lock_file.h):
// - a switch creates the folder's name; finding it there means another switch holds the folder;
// - a switch then creates the name with "-switching" appended, its mark for the looks;
// - a look opens (or creates) the name with "-looks" appended, which any number of looks share.
// A probe opens a name, and so holds it for a moment: it only ever opens a mark, never the
// switches' own name, so that no switch is taken for another one.
// Under Wine the programs also take the lock file that the Linux programs take: Wine's
// LockFileEx sets the same byte-range locks, through the Wine server, which drops them with the
// process, so each world sees the other's switch. A lock is taken only where both kinds are
// free; a mark of either kind counts.
// Each marks itself first and then looks for the other's mark, so of a look and a switch
// starting together at least one sees the other: the look steps back, or the switch waits for
// it.
namespace lock_file = folder_lock_file;

// Whether a named object of that name exists now. Opening it holds it for a moment only, and
// only when it was there anyway.
bool nameTaken(const std::wstring& name) {
    const HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (opened != nullptr) {
        CloseHandle(opened);
        return true;
    }
    // Anything but "not found" (access denied, another type) means there is something.
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// A named mutex created or opened; whether it was there before.
Handle createName(const std::wstring& name, const Path& directory, bool& existed) {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        fail(FileOperation::LockFolder, directory, error);
    }
    existed = error == ERROR_ALREADY_EXISTS;
    return Handle(mutex);
}

// Wine's own calls and the calls that only the lock file needs, looked up at run time so that
// the programs import on Windows what they always did.
struct WineCalls {
    using LockCall = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);
    using UnlockCall = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, LPOVERLAPPED);
    using MakeFolderCall = BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
    using DosNameCall = WCHAR*(CDECL*)(const char*);
    using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    using VariableCall = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    using HeapCall = HANDLE(WINAPI*)();
    using FreeCall = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
    LockCall lockFileEx = nullptr;
    UnlockCall unlockFileEx = nullptr;
    MakeFolderCall createDirectoryW = nullptr;
    DosNameCall dosName = nullptr;
    FinalPathCall finalPath = nullptr;
    VariableCall variable = nullptr;
    HeapCall processHeap = nullptr;
    FreeCall heapFree = nullptr;
    // Security, in kernelbase under Wine.
    decltype(&GetKernelObjectSecurity) objectSecurity = nullptr;
    decltype(&GetSecurityDescriptorOwner) ownerOf = nullptr;
    decltype(&GetSecurityDescriptorDacl) daclOf = nullptr;
    decltype(&GetAce) ace = nullptr;
    decltype(&EqualSid) equalSid = nullptr;
    decltype(&InitializeSecurityDescriptor) newDescriptor = nullptr;
    decltype(&InitializeAcl) newAcl = nullptr;
    decltype(&AddAccessAllowedAce) allow = nullptr;
    decltype(&SetSecurityDescriptorDacl) setDacl = nullptr;
    decltype(&SetSecurityDescriptorOwner) setOwner = nullptr;
    decltype(&OpenProcessToken) openToken = nullptr;
    decltype(&GetTokenInformation) tokenInformation = nullptr;
    // This process's user, as Wine shows the owner of the Unix files of this Unix user; the
    // Unix user's uid, which names the temporary lock folders (none when it cannot be read).
    std::vector<char> user;
    std::optional<std::uint32_t> uid;

    bool complete() const {
        return lockFileEx && unlockFileEx && createDirectoryW && dosName && finalPath && variable &&
               processHeap && heapFree && objectSecurity && ownerOf && daclOf && ace && equalSid &&
               newDescriptor && newAcl && allow && setDacl && setOwner && openToken &&
               tokenInformation;
    }

    // A Unix path as this prefix names it: Z:\..., or \\?\unix\... where no drive maps the Unix
    // root; empty for none.
    std::wstring dosPath(const std::string& unixPath) const {
        WCHAR* name = dosName(unixPath.c_str());
        if (name == nullptr) {
            return {};
        }
        std::wstring path = name;
        heapFree(processHeap(), 0, name);
        return path;
    }
};

template <typename Call>
Call lookUp(HMODULE module, const char* name) {
    // The usual cast from GetProcAddress's generic pointer to the call's own type.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

template <typename Call>
void lookUp(HMODULE module, const char* name, Call& call) {
    call = lookUp<Call>(module, name);
}

// The Unix uid of this process, from the Linux kernel's own account of it (the effective one,
// as the Linux programs take), which Wine shows at Z:\proc\self\status.
std::optional<std::uint32_t> unixUid(const WineCalls& calls) {
    const std::wstring status = calls.dosPath("/proc/self/status");
    const HANDLE opened = CreateFileW(status.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (status.empty() || opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const Handle file(opened);
    std::string text(4096, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) {
        return std::nullopt;
    }
    text.resize(got);
    // "Uid:\t<real>\t<effective>\t...".
    const std::size_t line = text.find("\nUid:\t");
    if (line == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t effective = text.find('\t', line + 6);
    std::uint64_t uid = 0;
    std::size_t digit = effective + 1;
    for (; effective != std::string::npos && digit < text.size() && text[digit] >= '0' &&
           text[digit] <= '9' && uid <= UINT32_MAX;
         ++digit) {
        uid = uid * 10 + static_cast<std::uint64_t>(text[digit] - '0');
    }
    if (effective == std::string::npos || digit == effective + 1 || uid > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(uid);
}

// Null on Windows.
const WineCalls* wineCalls() {
    static const WineCalls* const calls = []() -> const WineCalls* {
        const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
        if (kernel32 == nullptr || kernelbase == nullptr || !underWine()) {
            return nullptr;
        }
        static WineCalls found;
        lookUp(kernel32, "LockFileEx", found.lockFileEx);
        lookUp(kernel32, "UnlockFileEx", found.unlockFileEx);
        lookUp(kernel32, "CreateDirectoryW", found.createDirectoryW);
        lookUp(kernel32, "wine_get_dos_file_name", found.dosName);
        lookUp(kernel32, "GetFinalPathNameByHandleW", found.finalPath);
        lookUp(kernel32, "GetEnvironmentVariableW", found.variable);
        lookUp(kernel32, "GetProcessHeap", found.processHeap);
        lookUp(kernel32, "HeapFree", found.heapFree);
        lookUp(kernelbase, "GetKernelObjectSecurity", found.objectSecurity);
        lookUp(kernelbase, "GetSecurityDescriptorOwner", found.ownerOf);
        lookUp(kernelbase, "GetSecurityDescriptorDacl", found.daclOf);
        lookUp(kernelbase, "GetAce", found.ace);
        lookUp(kernelbase, "EqualSid", found.equalSid);
        lookUp(kernelbase, "InitializeSecurityDescriptor", found.newDescriptor);
        lookUp(kernelbase, "InitializeAcl", found.newAcl);
        lookUp(kernelbase, "AddAccessAllowedAce", found.allow);
        lookUp(kernelbase, "SetSecurityDescriptorDacl", found.setDacl);
        lookUp(kernelbase, "SetSecurityDescriptorOwner", found.setOwner);
        lookUp(kernelbase, "OpenProcessToken", found.openToken);
        lookUp(kernelbase, "GetTokenInformation", found.tokenInformation);
        if (!found.complete()) {
            return nullptr;
        }
        HANDLE token = nullptr;
        // GetCurrentProcess()'s pseudo-handle, without importing it for Wine's sake alone.
        const HANDLE self = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
        if (found.openToken(self, TOKEN_QUERY, &token)) {
            const Handle owned(token);
            std::vector<char> user(256);
            DWORD size = 0;
            if (found.tokenInformation(token, TokenUser, user.data(),
                                       static_cast<DWORD>(user.size()), &size)) {
                const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
                const char* bytes = static_cast<const char*>(sid);
                // A SID: 8 bytes, then 4 for each of its sub-authorities.
                const std::size_t length =
                    8 + 4 * std::size_t{static_cast<SID*>(sid)->SubAuthorityCount};
                found.user.assign(bytes, bytes + length);
            }
        }
        found.uid = unixUid(found);
        return &found;
    }();
    return calls;
}

// Security that makes an item of this user's with the Unix mode 0700 (`mask` FILE_ALL_ACCESS) or
// 0600 (read and write), whatever the umask's group bits. Wine makes the mode from the given
// security: access for a SID that is this user's gives the user's and the group's bits, but
// access for the owner that the security names, when that is not this user, the user's bits
// alone; the Unix owner stays this user either way. So the owner named is nobody (the Null
// SID), given the access.
class OwnerOnly {
  public:
    OwnerOnly(const WineCalls& calls, ACCESS_MASK mask) {
        calls.newDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
        calls.newAcl(reinterpret_cast<PACL>(acl_), sizeof acl_, ACL_REVISION);
        calls.allow(reinterpret_cast<PACL>(acl_), ACL_REVISION, mask, &nobody_);
        calls.setDacl(&descriptor_, TRUE, reinterpret_cast<PACL>(acl_), FALSE);
        calls.setOwner(&descriptor_, &nobody_, FALSE);
        attributes_.lpSecurityDescriptor = &descriptor_;
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    SECURITY_ATTRIBUTES* get() { return &attributes_; }

  private:
    SID nobody_{SID_REVISION, 1, SECURITY_NULL_SID_AUTHORITY, {SECURITY_NULL_RID}};
    SECURITY_DESCRIPTOR descriptor_{};
    alignas(DWORD) char acl_[64]{};
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// Whether the path names a real folder of this user's, reached by no link, that grants other
// users (Everyone, as Wine shows the Unix mode's bits for them) none of `othersMay`. The group's
// bits Wine does not show.
bool ownFolderAt(const WineCalls& calls, const std::wstring& path, ACCESS_MASK othersMay) {
    // Wine shows a link as a reparse point by its path only: an opened link is its target.
    constexpr DWORD kKind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & kKind) != FILE_ATTRIBUTE_DIRECTORY) {
        return false;
    }
    const HANDLE opened = CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    const Handle folder(opened);
    // A link put in its place since was followed: its path resolved says so.
    std::wstring resolved(path.size() + 8, L'\0');
    const DWORD length =
        calls.finalPath(folder.get(), resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    resolved.resize(length < resolved.size() ? length : 0);
    constexpr std::wstring_view kLong = L"\\\\?\\";
    if (std::wstring_view(resolved).substr(resolved.starts_with(kLong) ? kLong.size() : 0) !=
        std::wstring_view(path).substr(path.starts_with(kLong) ? kLong.size() : 0)) {
        return false;
    }
    std::vector<char> security(1024);
    DWORD needed = 0;
    while (!calls.objectSecurity(folder.get(),
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                 security.data(), static_cast<DWORD>(security.size()), &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= security.size()) {
            return false;
        }
        security.resize(needed);
    }
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (calls.user.empty() || !calls.ownerOf(security.data(), &owner, &defaulted) ||
        owner == nullptr || !calls.equalSid(owner, const_cast<char*>(calls.user.data()))) {
        return false;
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!calls.daclOf(security.data(), &present, &dacl, &defaulted) || !present ||
        dacl == nullptr) {
        return false;  // no list: open to all
    }
    SID everyone{SID_REVISION, 1, SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}};
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!calls.ace(dacl, index, &entry)) {
            return false;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            (allowed->Mask & othersMay) != 0 &&
            calls.equalSid(const_cast<DWORD*>(&allowed->SidStart), &everyone)) {
            return false;
        }
    }
    return true;
}

// The folder of this user's lock files, as this prefix names it (folder_lock_file.h), made
// when missing: the same folder that the Linux programs of this user choose.
std::wstring lockDirectory(const WineCalls& calls) {
    if (!calls.uid) {
        fail(FileOperation::OpenLockFile, calls.dosPath("/proc/self/status"), ERROR_INVALID_DATA);
    }
    std::wstring runtime(MAX_PATH, L'\0');
    const std::wstring variable = widen(CP_UTF8, lock_file::kRuntimeVariable);
    for (;;) {
        // The length without the NUL; when too long, the size needed with it.
        const DWORD length =
            calls.variable(variable.c_str(), runtime.data(), static_cast<DWORD>(runtime.size()));
        const bool fits = length < runtime.size();
        runtime.resize(length);
        if (fits) {
            break;
        }
    }
    std::wstring found;
    const std::string folder = lock_file::lockFolder(
        narrow(runtime), *calls.uid,
        [&](const std::string& path) {
            return ownFolderAt(calls, calls.dosPath(path), FILE_WRITE_DATA);
        },
        [&](const std::string& path) {
            const std::wstring dos = calls.dosPath(path);
            OwnerOnly security(calls, FILE_ALL_ACCESS);
            if (!dos.empty()) {
                calls.createDirectoryW(dos.c_str(), security.get());
            }
            if (!ownFolderAt(calls, dos, ~ACCESS_MASK{0})) {
                return false;
            }
            found = dos;
            return true;
        });
    if (folder.empty()) {
        fail(FileOperation::OpenLockFile, calls.dosPath(lock_file::temporaryFolder(*calls.uid, 0)),
             ERROR_ACCESS_DENIED);
    }
    return found;
}

// The lock file of a folder under Wine, and its byte-range locks.
class WineLockFile {
  public:
    WineLockFile(const WineCalls& calls, Handle file, Path directory)
        : calls_(calls), file_(std::move(file)), directory_(std::move(directory)) {}

    // Made when missing, in the folder that the Linux programs use.
    static WineLockFile open(const WineCalls& calls, std::uint64_t inode, const Path& directory) {
        const std::wstring folder = lockDirectory(calls);
        const std::string name = lock_file::fileName(inode);
        const std::wstring path = folder + L'\\' + std::wstring(name.begin(), name.end());
        const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // A few tries: the file made by another program meanwhile. No more, so that no odd item
        // in that place (a link to nothing) can keep this going.
        DWORD error = ERROR_FILE_NOT_FOUND;
        for (int attempt = 0; attempt < lock_file::kLockFileTries; ++attempt) {
            HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
            if (opened == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) {
                OwnerOnly security(calls, FILE_GENERIC_READ | FILE_GENERIC_WRITE);
                opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                                     security.get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                error = GetLastError();
                if (opened == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS) {
                    continue;  // made by another program just now
                }
            }
            if (opened == INVALID_HANDLE_VALUE) {
                break;
            }
            return WineLockFile(calls, Handle(opened), directory);
        }
        fail(FileOperation::OpenLockFile, path, error);
    }

    // Whether the lock was set; false while another holds one that conflicts.
    bool trySet(bool exclusive, lock_file::Byte byte) {
        OVERLAPPED at = byteAt(byte);
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (calls_.lockFileEx(file_.get(), flags, 0, 1, 0, &at)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION) {
            fail(FileOperation::LockFolder, directory_, error);
        }
        return false;
    }

    // Whether another holds a lock on the byte that conflicts with one of this kind. Windows can
    // only test by locking, so the probe holds the byte for the moment of this call.
    bool heldElsewhere(bool exclusive, lock_file::Byte byte) {
        if (!trySet(exclusive, byte)) {
            return true;
        }
        OVERLAPPED at = byteAt(byte);
        calls_.unlockFileEx(file_.get(), 0, 1, 0, &at);
        return false;
    }

  private:
    static OVERLAPPED byteAt(lock_file::Byte byte) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(byte);
        return at;
    }

    const WineCalls& calls_;
    Handle file_;  // closing it releases every lock taken through it
    Path directory_;
};

class Win32FolderLock final : public FolderLock {
  public:
    Win32FolderLock(std::vector<Handle> names, std::wstring looksName,
                    std::optional<WineLockFile> lockFile)
        : names_(std::move(names)),
          looksName_(std::move(looksName)),
          lockFile_(std::move(lockFile)) {}

    bool looksRunning() override {
        if (looksName_.empty()) {
            return false;
        }
        return nameTaken(looksName_) ||
               (lockFile_ && lockFile_->heldElsewhere(true, lock_file::Byte::Looking));
    }

  private:
    std::vector<Handle> names_;
    std::wstring looksName_;  // a switch's: the looks' name; empty for a look
    std::optional<WineLockFile> lockFile_;
};

void appendHex(std::wstring& text, std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += L"0123456789ABCDEF"[(value >> shift) & 0xFu];
    }
}

// The folder's identity: its volume's serial number and its file index name the folder itself,
// so every spelling of it (another case, the short 8.3 name, a trailing separator, a junction)
// gives the same lock. Under Wine the file index is the Unix inode. A folder that cannot be
// opened cannot be locked.
BY_HANDLE_FILE_INFORMATION folderIdentity(const Path& directory) {
    // Backup semantics open a folder; sharing everything leaves the host and the shell alone.
    const HANDLE opened = CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        fail(FileOperation::LockFolder, directory, GetLastError());
    }
    const Handle folder(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder.get(), &information)) {
        fail(FileOperation::LockFolder, directory, GetLastError());
    }
    return information;
}

std::wstring lockName(const BY_HANDLE_FILE_INFORMATION& identity) {
    std::wstring name = L"Local\\Zmieniacz-";
    appendHex(name, identity.dwVolumeSerialNumber);
    name += L'-';
    appendHex(name, identity.nFileIndexHigh);
    appendHex(name, identity.nFileIndexLow);
    return name;
}

class Win32FileSystem final : public FileSystem {
  public:
    Path executablePath() override {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
            if (length == 0) {
                fail(FileOperation::LocateExecutable, {}, GetLastError());
            }
            // A full buffer means the name was cut off (XP does not even say so).
            if (length < size) {
                return Path(buffer.data(), length);
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    bool isDirectory(const Path& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool exists(const Path& path) override {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The attributes are the link's own; opening the path follows it to its target.
    bool isBrokenLink(const Path& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return false;
        }
        const HANDLE target =
            CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (target != INVALID_HANDLE_VALUE) {
            CloseHandle(target);
            return false;
        }
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }

    std::vector<Path> listFolder(const Path& directory) override {
        Path pattern = directory;
        if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
            pattern += L'\\';
        }
        pattern += L'*';
        // The basic level skips the short names (Windows 7 and later).
        WIN32_FIND_DATAW found{};
        const HANDLE first = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, 0);
        if (first == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // An empty drive root has not even "." to find.
            if (error == ERROR_FILE_NOT_FOUND) {
                return {};
            }
            fail(FileOperation::ListFolder, directory, error);
        }
        const FindHandle search(first);
        std::vector<Path> names;
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.emplace_back(name);
            }
        } while (FindNextFileW(search.get(), &found));
        const DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) {
            fail(FileOperation::ListFolder, directory, error);
        }
        return names;
    }

    std::unique_ptr<InputFile> openForReading(const Path& path) override {
        // A folder is refused in the same words as a pipe or a device below, rather than with
        // the access-denied code CreateFileW gives for it.
        if (isDirectory(path)) {
            throw switching::notARegularFile(path);
        }
        const HANDLE opened =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            fail(FileOperation::ReadMarker, path, GetLastError());
        }
        Handle handle(opened);  // closed on every path from here, a failed allocation included
        // Reading a pipe or a console can wait forever; only a file on a disk is read.
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
            (GetFileInformationByHandle(handle.get(), &information) &&
             (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
            throw switching::notARegularFile(path);
        }
        return std::make_unique<Win32InputFile>(std::move(handle), path);
    }

    // One call that never replaces anything (no MOVEFILE_REPLACE_EXISTING) and shows no window;
    // the window's rename on Windows goes through the shell it has set instead.
    RenameResult renameFolder(const Path& from, const Path& to,
                              const RenameWindows& windows) override {
        if (windows.owner != nullptr && ownedRename != nullptr && !underWine()) {
            return ownedRename(from, to, windows);
        }
        const bool targetSeen = exists(to);
        if (MoveFileExW(from.c_str(), to.c_str(), 0)) {
            return {RenameResult::Status::Done, {}, {}};
        }
        const int code = static_cast<int>(GetLastError());
        const RenameResult::Status status =
            classifyMoveAnswer({.code = code, .targetSeen = targetSeen, .underWine = underWine()});
        return {status, switching::win32Code(static_cast<DWORD>(code)),
                systemMessage(code, from.c_str())};
    }

    // Under Wine a Unix link to a folder is a reparse point, and renaming it moves its target.
    bool renameMovesLinkTarget(const Path& path) override {
        if (!underWine()) {
            return false;
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        constexpr DWORD kLinkedFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & kLinkedFolder) == kLinkedFolder;
    }

    OwnedRename ownedRename = nullptr;

    // Neither the shell's file operation nor MoveFileExW takes a path of MAX_PATH characters or
    // more without the \\?\ form, which the shell does not know.
    std::size_t longestRenamePath() const override { return MAX_PATH - 1; }

    std::unique_ptr<FolderLock> lockFolder(const Path& directory,
                                           switching::FolderUse use) override {
        const BY_HANDLE_FILE_INFORMATION identity = folderIdentity(directory);
        const std::wstring switchName = lockName(identity);
        const std::wstring switchingName = switchName + L"-switching";
        const std::wstring looksName = switchName + L"-looks";
        std::optional<WineLockFile> lockFile;
        if (const WineCalls* wine = wineCalls()) {
            const std::uint64_t inode =
                (std::uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow;
            lockFile.emplace(WineLockFile::open(*wine, inode, directory));
        }
        const auto markWithinAMoment = [&](bool exclusive, lock_file::Byte byte) {
            return !lockFile ||
                   switching::waitUntil([&] { return lockFile->trySet(exclusive, byte); },
                                        lock_file::kMarkPatience);
        };
        std::vector<Handle> names;
        bool existed = false;
        if (use == switching::FolderUse::Look) {
            names.push_back(createName(looksName, directory, existed));
            if (!markWithinAMoment(false, lock_file::Byte::Looking) || nameTaken(switchingName) ||
                (lockFile && lockFile->heldElsewhere(false, lock_file::Byte::Switching))) {
                return nullptr;
            }
            return std::make_unique<Win32FolderLock>(std::move(names), std::wstring(),
                                                     std::move(lockFile));
        }
        names.push_back(createName(switchName, directory, existed));
        if (existed || (lockFile && !lockFile->trySet(true, lock_file::Byte::Turn))) {
            return nullptr;
        }
        // Whether a look's probe holds the mark this moment does not matter.
        names.push_back(createName(switchingName, directory, existed));
        if (!markWithinAMoment(true, lock_file::Byte::Switching)) {
            return nullptr;
        }
        return std::make_unique<Win32FolderLock>(std::move(names), looksName, std::move(lockFile));
    }

    // Windows refuses to rename a folder that holds an open file, and the swap reports that
    // refusal (RenameResult::Status::InUse); Wine renames it, and Linux's process table tells.
    std::vector<switching::Holder> programsHolding(const std::vector<Path>& folders) override {
        return processTableHolders(folders);
    }

    // An embedded NUL reaches the name check instead of cutting the name short.
    Path fromMarkerBytes(std::string_view bytes) override { return widen(CP_ACP, bytes); }

    std::string toUtf8(const Path& path) override { return narrow(path); }

    bool namesIgnoreCase() const override { return true; }
};

}  // namespace

Path absolutePath(const Path& path) {
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            fail(FileOperation::ResolveFolder, path, GetLastError());
        }
        if (length < full.size()) {
            return Path(full.data(), length);
        }
        full.resize(length + 1);
    }
}

std::string systemMessage(int code, const wchar_t* item) {
    // Room for a long path in an insert.
    wchar_t text[1024];
    // Every insert a message may have is the item.
    DWORD_PTR inserts[9];
    for (DWORD_PTR& insert : inserts) {
        insert = reinterpret_cast<DWORD_PTR>(item);
    }
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM |
            (item == nullptr ? FORMAT_MESSAGE_IGNORE_INSERTS : FORMAT_MESSAGE_ARGUMENT_ARRAY),
        nullptr, static_cast<DWORD>(code), 0, text, static_cast<DWORD>(std::size(text)),
        item == nullptr ? nullptr : reinterpret_cast<va_list*>(inserts));
    std::wstring_view message(text, length);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.remove_suffix(1);
    }
    return narrow(message);
}

std::wstring widenUtf8(std::string_view utf8) {
    return widen(CP_UTF8, utf8);
}

std::string narrowUtf8(std::wstring_view text) {
    return narrow(text);
}

namespace {

Win32FileSystem& theFileSystem() {
    static Win32FileSystem fileSystem;
    return fileSystem;
}

}  // namespace

FileSystem& systemFileSystem() {
    return theFileSystem();
}

void renameOwnedFoldersWith(OwnedRename rename) {
    theFileSystem().ownedRename = rename;
}

bool underWine() {
    // Looked up, not imported: Windows has no such function, and the imports are pinned.
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

}  // namespace platform
