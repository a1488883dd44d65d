// The DLL-search narrowing against the real loader. Cross-compiled with the Windows tree; the
// Linux tree's CTest runs it under Wine, which has SetDefaultDllDirectories: the fallback of a
// Windows 7 without KB2533623 runs by hiding it. Built at both widths: the 32-bit one runs under
// WoW64, as the shipped programs do on a 64-bit Windows. Prints every failed check and exits
// with 1 when there was one.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/dll_search/dll_search.h"
#include "tests/windows_binary/check_report.h"

namespace {

using check_report::check;

std::string narrow(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t unit : text) {
        bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return bytes;
}

std::wstring systemDirectory() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

// The folder a loaded module came from, or an empty text when it is not loaded.
std::wstring loadedFrom(const wchar_t* name) {
    const HMODULE module = GetModuleHandleW(name);
    if (module == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring full(path, length < MAX_PATH ? length : 0);
    const std::size_t slash = full.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

// Where a 32-bit process on 64-bit Windows finds System32's DLLs: the file system redirector
// loads them from SysWOW64, and GetModuleFileNameW says so (Wine names System32). Empty in a
// 64-bit process and on 32-bit Windows.
std::wstring redirectedSystemDirectory() {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) == FALSE || wow64 == FALSE) {
        return {};
    }
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemWow64DirectoryW(path, MAX_PATH);
    return std::wstring(path, length < MAX_PATH ? length : 0);
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

void* findsNothing(const char*) noexcept {
    return nullptr;
}

BOOL WINAPI refuses(DWORD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// A Windows whose SetDefaultDllDirectories is there but refuses the flags.
void* findsOneThatRefuses(const char*) noexcept {
    return reinterpret_cast<void*>(&refuses);
}

// Each DLL of the list that this system has (Wine lacks some of Windows 7's) is loaded from
// System32, or from SysWOW64 where System32 is redirected there.
void everyPreloadedDllComesFromSystem32(const char* how) {
    const std::wstring system = systemDirectory();
    const std::wstring redirected = redirectedSystemDirectory();
    for (std::size_t i = 0; i < platform::kPreloadedSystemDllCount; ++i) {
        const wchar_t* name = platform::kPreloadedSystemDlls[i];
        if (!exists(system + L"\\" + name)) {
            std::printf("%s: %s is not in %s, so not preloaded\n", how, narrow(name).c_str(),
                        narrow(system).c_str());
            continue;
        }
        const std::wstring folder = loadedFrom(name);
        check(sameFolder(folder, system) || sameFolder(folder, redirected),
              std::string(how) + ": " + narrow(name) + " is loaded from " + narrow(system) +
                  (redirected.empty() ? "" : " (" + narrow(redirected) + ")") + ", found in \"" +
                  narrow(folder) + "\"");
    }
}

}  // namespace

int main() {
    std::size_t notYetLoaded = 0;
    for (std::size_t i = 0; i < platform::kPreloadedSystemDllCount; ++i) {
        if (GetModuleHandleW(platform::kPreloadedSystemDlls[i]) == nullptr) {
            ++notYetLoaded;
        }
    }
    // Else the check below would pass without the preloading.
    check(notYetLoaded > 0, "test setup: some of the DLLs to preload are not loaded at start");
    std::printf("%u of %u DLLs to preload were not loaded at start\n",
                static_cast<unsigned>(notYetLoaded),
                static_cast<unsigned>(platform::kPreloadedSystemDllCount));

    unsigned long error = 0;
    check(
        platform::narrowDllSearch(error, findsNothing) == platform::DllSearch::SystemDllsPreloaded,
        "without SetDefaultDllDirectories the search is narrowed and the system DLLs preloaded");
    everyPreloadedDllComesFromSystem32("without SetDefaultDllDirectories");

    check(platform::narrowDllSearch(error, findsOneThatRefuses) ==
              platform::DllSearch::SystemDllsPreloaded,
          "a SetDefaultDllDirectories that refuses falls back to the preloading");
    everyPreloadedDllComesFromSystem32("after a refusing SetDefaultDllDirectories");

    check(platform::narrowDllSearch(error) == platform::DllSearch::SystemOnly,
          "with the real lookup (Wine has SetDefaultDllDirectories) the search is System32 only");

    return check_report::finish();
}
