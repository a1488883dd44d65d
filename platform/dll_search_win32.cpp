#include "platform/dll_search_win32.h"

#include <windows.h>

namespace platform {

DllSearch narrowDllSearch(unsigned long& error) noexcept {
    // Looked up, not imported: a Windows 7 without KB2533623 lacks it, and the loader would
    // refuse to start the program before it could say a word.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found =
        kernel != nullptr ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (found != nullptr) {
        // The cast between function types is the documented way to call what GetProcAddress
        // returns.
        const auto setDefaultDllDirectories =
            reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(found));
        if (setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) {
            return DllSearch::SystemOnly;
        }
    }
    if (SetDllDirectoryW(L"") != FALSE) {
        return DllSearch::WithoutCurrentDirectory;
    }
    error = GetLastError();
    return DllSearch::Unchanged;
}

}  // namespace platform
