#include <windows.h>

#include <iterator>

#include "platform/dll_search/dll_search.h"

namespace platform {

// What the shell, the common controls 6 and the themes load by name at run time on Windows 7 SP1,
// 32-bit and 64-bit alike, less what needs no preloading: the KnownDLLs of Windows 7 SP1
// (advapi32, gdi32, imm32, msvcrt, ole32, oleaut32, rpcrt4, sechost, shell32, shlwapi, user32 and
// others; the loader maps them from System32 whatever the search says, and the static imports of
// a KnownDLL with them) and the DLLs every process of ours has from its start (ntdll, kernel32,
// kernelbase and the programs' own imports). Dependencies first. comctl32 is not among them:
// version 6 comes from the side-by-side store the manifest names, not from the search path.
const wchar_t* const kPreloadedSystemDlls[] = {
    L"cryptbase.dll",  // advapi32's cryptographic functions, loaded by name on Windows 7
    L"dwmapi.dll",     // the desktop compositor's, used by the themes and the common controls 6
    L"uxtheme.dll",    // the visual styles, which the common controls 6 load by name
    L"propsys.dll",    // the property system, which the shell loads on demand
    L"version.dll",    // file versions, which the shell reads; a KnownDLL no more since Vista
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

// path (at least MAX_PATH + 32 units) made System32's own path of name; false if it cannot be.
bool systemPath(const wchar_t* name, wchar_t* path, std::size_t size) noexcept {
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    path[length] = L'\\';
    std::size_t at = length + 1;
    for (const wchar_t* unit = name; *unit != L'\0'; ++unit) {
        if (at + 1 >= size) {
            return false;
        }
        path[at++] = *unit;
    }
    path[at] = L'\0';
    return true;
}

}  // namespace

void* systemFunction(const wchar_t* dll, const char* name) noexcept {
    HMODULE module = GetModuleHandleW(dll);
    wchar_t path[MAX_PATH + 32];
    // Never freed: what it gives is used until the process ends.
    if (module == nullptr && systemPath(dll, path, std::size(path))) {
        module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(module, name));
}

namespace {

// A module once loaded is found by name from then on, wherever the search would have looked.
// Loaded by full path, with the search for its own dependencies starting in System32 too. One
// that fails is left to be loaded by name later, as without this. In a 32-bit process on 64-bit
// Windows, GetSystemDirectoryW still names System32 and the file system redirector turns each
// of these paths into SysWOW64's, where the 32-bit DLLs are: right as long as nothing turns the
// redirector off on this thread (nothing here does; with it off, every load would fail for a
// 64-bit DLL, and the search be left as it was).
void preloadSystemDlls() noexcept {
    wchar_t path[MAX_PATH + 32];
    for (const wchar_t* name : kPreloadedSystemDlls) {
        // Never freed: the modules are meant to stay for the life of the process.
        if (systemPath(name, path, std::size(path))) {
            LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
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
