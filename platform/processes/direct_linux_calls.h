// Whether the Windows programs under Wine may make Linux's system calls themselves, to read
// /proc without drive Z:. Wine 11.5 and later, and Proton, trap a system call made from Windows
// code (Linux's syscall user dispatch) and run it as one of Windows's: a Linux call made there
// would be some other call with its arguments. Plain values, so that the native tests check it.
#pragma once

#include <string_view>

namespace platform {

// What Wine tells of itself and of its host, each empty (or false) where it does not tell.
struct WineHost {
    std::string_view version;  // wine_get_version: "8.0", "11.5", "9.0-rc1"
    std::string_view buildId;  // wine_get_build_id: "wine-8.0 (Debian 8.0~repack-4)"
    std::string_view system;   // wine_get_host_version's system name: "Linux"
    bool x86 = false;          // the machine runs x86 code itself (not an emulator's)
    // ZMIENIACZ_PROC_THROUGH_DRIVE_Z, a diagnostic switch: "1" takes drive Z: whatever Wine is.
    std::string_view throughDriveZ;
};

// Only where Wine is known not to trap them: a Wine older than 11.5 that is no Proton, on Linux
// on x86.
bool directLinuxCalls(const WineHost& host);

}  // namespace platform
