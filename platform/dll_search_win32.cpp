#include <windows.h>

#include <iterator>

#include "platform/dll_search.h"

namespace platform {

// What the shell, the common controls and the themes load by name on the program's behalf (seen
// with WINEDEBUG=+loaddll on both programs), kept to the DLLs of Windows 7 SP1. Dependencies
// first. comctl32 is not among them: version 6 comes from the side-by-side store the manifest
// names, not from the search path.
const wchar_t* const kPreloadedSystemDlls[] = {
    L"kernelbase.dll", L"kernel32.dll", L"msvcrt.dll", L"sechost.dll", L"advapi32.dll",
    L"rpcrt4.dll",     L"user32.dll",   L"gdi32.dll",  L"imm32.dll",   L"msimg32.dll",
    L"version.dll",    L"shlwapi.dll",  L"ole32.dll",  L"shell32.dll", L"uxtheme.dll",
};
const std::size_t kPreloadedSystemDllCount = std::size(kPreloadedSystemDlls);

void* kernelFunction(const char* name) noexcept {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return nullptr;
    }
    // The cast between function types is the documented way to use what GetProcAddress returns.
    return reinterpret_cast<void*>(GetProcAddress(kernel, name));
}

namespace {

// A module once loaded is found by name from then on, wherever the search would have looked.
// Loaded by full path, with the search for its own dependencies starting in System32 too. One
// that fails is left to be loaded by name later, as without this.
void preloadSystemDlls() noexcept {
    wchar_t path[MAX_PATH + 32];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    path[length] = L'\\';
    for (const wchar_t* name : kPreloadedSystemDlls) {
        std::size_t at = length + 1;
        for (const wchar_t* unit = name; *unit != L'\0' && at + 1 < std::size(path); ++unit) {
            path[at++] = *unit;
        }
        path[at] = L'\0';
        // Never freed: the modules are meant to stay for the life of the process.
        LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}

}  // namespace

DllSearch narrowDllSearch(unsigned long& error, KernelFunctionLookup lookup) noexcept {
    // Looked up, not imported: a Windows 7 without KB2533623 lacks it, and the loader would
    // refuse to start the program before it could say a word.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    if (void* const found = lookup("SetDefaultDllDirectories")) {
        const auto setDefaultDllDirectories =
            reinterpret_cast<SetDefaultDllDirectoriesFunction>(found);
        if (setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) {
            return DllSearch::SystemOnly;
        }
    }
    if (SetDllDirectoryW(L"") == FALSE) {
        error = GetLastError();
        return DllSearch::Unchanged;
    }
    preloadSystemDlls();
    return DllSearch::SystemDllsPreloaded;
}

}  // namespace platform
