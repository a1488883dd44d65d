// Windows only: where the DLLs that the shell loads later may come from.
#pragma once

#include <cstddef>

namespace platform {

enum class DllSearch {
    // Windows 8 and later, Windows 7 and Vista with KB2533623: System32 only.
    SystemOnly,
    // Without the update: the current directory is out of the search, and the system DLLs that
    // the shell, the common controls and the themes load later on Windows 7 SP1 are already
    // loaded from System32 (kPreloadedSystemDlls). What this still leaves open:
    //  - every other DLL loaded by name is still searched for in the program's directory first
    //    (then System32, the Windows directory and PATH): what a shell extension, an input
    //    method, a printer driver or an accessibility tool loads, and what an update of Windows
    //    adds to the shell's loads, are not preloaded;
    //  - nothing runs before the loader has resolved the programs' own imports: a comctl32.dll
    //    beside the program is loaded in place of the system's when the manifest is not
    //    honoured (comctl32 is no KnownDLL; with the manifest, version 6 comes from the
    //    side-by-side store);
    //  - a DLL that fails to load by full path now is searched for by name later, as without
    //    this.
    SystemDllsPreloaded,
    Unchanged,
};

// Finds a function of kernel32 by name, or null where this Windows lacks it.
using KernelFunctionLookup = void* (*)(const char* name) noexcept;
// The real lookup: GetProcAddress on kernel32.
void* kernelFunction(const char* name) noexcept;

// A function of a system DLL ("user32.dll"), the DLL loaded from System32 by full path on first
// use and kept; null where it cannot be loaded or lacks the function. For what a program needs
// only now and then: each DLL imported costs its start-up (USER32 some 35 ms under Wine).
void* systemFunction(const wchar_t* dll, const char* name) noexcept;

// The DLLs preloaded from System32 where the search cannot be restricted to it.
extern const wchar_t* const kPreloadedSystemDlls[];
extern const std::size_t kPreloadedSystemDllCount;

// Narrows the DLL search as far as this Windows allows. Called first thing at start-up; on
// Unchanged, error holds GetLastError().
DllSearch narrowDllSearch(unsigned long& error,
                          KernelFunctionLookup lookup = kernelFunction) noexcept;

}  // namespace platform
