// Windows only: where the DLLs that the shell loads later may come from.
#pragma once

namespace platform {

enum class DllSearch {
    // Windows 8 and later, Windows 7 and Vista with KB2533623: System32 only.
    SystemOnly,
    // Without the update: the current directory is out; the program's directory and PATH stay.
    WithoutCurrentDirectory,
    Unchanged,
};

// Narrows the DLL search as far as this Windows allows. Called first thing at start-up; on
// Unchanged, error holds GetLastError().
DllSearch narrowDllSearch(unsigned long& error) noexcept;

}  // namespace platform
