#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/text_win32.h"
#include "platform/console/console.h"
#include "platform/dll_search/dll_search.h"
#include "platform/files/files.h"

namespace platform {
namespace {

HANDLE handleOf(Stream stream) {
    return GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Older consoles take at most about 64 KB in one call.
constexpr std::size_t kConsoleChunk = 8192;

}  // namespace

// The same narrowing as the window's start-up, which also works on a Windows 7 without
// KB2533623.
bool restrictLibrarySearch() {
    unsigned long error = 0;
    return narrowDllSearch(error) != DllSearch::Unchanged;
}

void write(Stream stream, std::string_view utf8) {
    const HANDLE handle = handleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    if (isConsole(handle)) {
        const std::wstring text = widenUtf8(utf8);
        for (std::size_t at = 0; at < text.size();) {
            const auto wanted = static_cast<DWORD>(std::min(kConsoleChunk, text.size() - at));
            DWORD written = 0;
            if (!WriteConsoleW(handle, text.data() + at, wanted, &written, nullptr) ||
                written == 0) {
                return;
            }
            at += written;
        }
        return;
    }
    std::string bytes;
    for (const char c : utf8) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        // A closed pipe loses the text; the exit code still tells.
        if (!WriteFile(handle, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written,
                       nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

// Under Wine a program started from a Unix terminal gets a console without a visible window,
// whose terminal outlives it; only a console window of Wine's own closes with the program.
bool hiddenWineConsole() {
    if (!underWine()) {
        return false;
    }
    const HWND window = GetConsoleWindow();
    // USER32 only now: zmien.exe imports none of it, which would cost every start.
    const auto visible = reinterpret_cast<decltype(&IsWindowVisible)>(
        window == nullptr ? nullptr : systemFunction(L"user32.dll", "IsWindowVisible"));
    return visible == nullptr || !visible(window);
}

// A console made for this program has no process in it that started before this one: a console
// it was started from or a batch file's cmd.exe has. A process that came later (a tool reading
// the screen) attached itself and does not make the console shared.
bool ownsConsoleWindow() {
    if (!isConsole(GetStdHandle(STD_INPUT_HANDLE)) || hiddenWineConsole()) {
        return false;
    }
    std::vector<DWORD> processes(16);
    DWORD count = 0;
    while ((count = GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()))) >
           processes.size()) {
        processes.resize(count + 4);
    }
    FILETIME ownStart{};
    FILETIME unused[3]{};
    if (count == 0 ||
        !GetProcessTimes(GetCurrentProcess(), &ownStart, &unused[0], &unused[1], &unused[2])) {
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i] == self) {
            continue;
        }
        const HANDLE other = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processes[i]);
        FILETIME otherStart{};
        const bool known = other != nullptr &&
                           GetProcessTimes(other, &otherStart, &unused[0], &unused[1], &unused[2]);
        if (other != nullptr) {
            CloseHandle(other);
        }
        // One that cannot be asked counts as sharing the console: then nothing waits.
        if (!known || ticks(otherStart) <= ticks(ownStart)) {
            return false;
        }
    }
    return true;
}

void waitForEnter() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t buffer[64];
    DWORD got = 0;
    // The console's line mode returns once Enter is pressed.
    while (ReadConsoleW(input, buffer, 64, &got, nullptr) && got != 0) {
        if (std::wstring_view(buffer, got).find(L'\n') != std::wstring_view::npos) {
            return;
        }
    }
}

std::chrono::year_month_day localDate() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return std::chrono::year_month_day{std::chrono::year{now.wYear}, std::chrono::month{now.wMonth},
                                       std::chrono::day{now.wDay}};
}

}  // namespace platform
