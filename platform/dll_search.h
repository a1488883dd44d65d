// Windows only: where the DLLs that the shell loads later may come from.
#pragma once

#include <cstddef>

namespace platform {

enum class DllSearch {
    // Windows 8 and later, Windows 7 and Vista with KB2533623: System32 only.
    SystemOnly,
    // Without the update: the current directory is out of the search, and the system DLLs that
    // the shell, the common controls and the themes load later are already loaded from System32.
    // Any other DLL is still searched for in the program's directory and on PATH.
    SystemDllsPreloaded,
    Unchanged,
};

// Finds a function of kernel32 by name, or null where this Windows lacks it.
using KernelFunctionLookup = void* (*)(const char* name) noexcept;
// The real lookup: GetProcAddress on kernel32.
void* kernelFunction(const char* name) noexcept;

// The DLLs preloaded from System32 where the search cannot be restricted to it.
extern const wchar_t* const kPreloadedSystemDlls[];
extern const std::size_t kPreloadedSystemDllCount;

// Narrows the DLL search as far as this Windows allows. Called first thing at start-up; on
// Unchanged, error holds GetLastError().
DllSearch narrowDllSearch(unsigned long& error,
                          KernelFunctionLookup lookup = kernelFunction) noexcept;

}  // namespace platform
