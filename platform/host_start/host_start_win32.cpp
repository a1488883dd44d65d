#include <windows.h>

#include "platform/command_line/command_line.h"
#include "platform/common/handle_win32.h"
#include "platform/common/text_win32.h"
#include "platform/console/console.h"
#include "platform/dll_search/dll_search.h"
#include "platform/host_start/host_start.h"

namespace platform {
namespace {

// USER32's, loaded only when a notice is to be shown: zmien.exe imports none of it, which would
// cost every start.
template <typename Function>
Function user32(const char* name) {
    return reinterpret_cast<Function>(systemFunction(L"user32.dll", name));
}

// A desktop the player sees: not a service's window station, where a message box would wait
// unseen.
bool desktopIsVisible() {
    const auto station = user32<decltype(&GetProcessWindowStation)>("GetProcessWindowStation");
    const auto information =
        user32<decltype(&GetUserObjectInformationW)>("GetUserObjectInformationW");
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    const HWINSTA own = station == nullptr ? nullptr : station();
    return own != nullptr && information != nullptr &&
           information(own, UOI_FLAGS, &flags, sizeof flags, &needed) &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

bool errorStreamIsSeen() {
    return isConsole(GetStdHandle(STD_ERROR_HANDLE)) && !ownsConsoleWindow();
}

void leaveOwnConsole() {
    if (ownsConsoleWindow()) {
        FreeConsole();
    }
}

void showNotice(std::string_view text, const NoticeWindow& window) {
    const auto box = user32<decltype(&MessageBoxW)>("MessageBoxW");
    if (box == nullptr || !desktopIsVisible()) {
        return;
    }
    box(nullptr, widenUtf8(text).c_str(), widenUtf8(window.caption).c_str(),
        MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

HostRun startHost(const std::vector<switching::Path>& command) {
    // The words after " -- " as written: split and joined again, quotes and backslashes would
    // not be the host's own.
    std::wstring line(commandLineAfterSeparator(GetCommandLineW()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        const DWORD error = GetLastError();
        const bool notFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {notFound ? 127 : 126, false,
                systemMessage(static_cast<int>(error),
                              command.empty() ? nullptr : command.front().c_str())};
    }
    const Handle thread(process.hThread);
    const Handle host(process.hProcess);
    WaitForSingleObject(host.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(host.get(), &code);
    return {static_cast<int>(code), true, {}};
}

}  // namespace platform
