// dialog_probe CAPTION FILE: finds a visible dialog window captioned CAPTION and writes to FILE
// (UTF-8) one line per button in it: its text, then "default" or "-" (the push button Enter
// presses), then "focus" or "-". Exit code 0 when it found the dialog, 3 when not. The window
// tests run it under Wine: the buttons are drawn inside one X window and have no X names.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
    const wchar_t* caption;
    HWND found = nullptr;
};

std::wstring textOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK findDialog(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    if (IsWindowVisible(window) && classOf(window) == L"#32770" &&
        textOf(window) == search.caption) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

struct Buttons {
    HWND focus;
    std::wstring lines;
};

BOOL CALLBACK listButton(HWND window, LPARAM parameter) {
    auto& buttons = *reinterpret_cast<Buttons*>(parameter);
    if (classOf(window) == L"Button" && IsWindowVisible(window)) {
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        buttons.lines += textOf(window);
        buttons.lines += (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? L"\tdefault" : L"\t-";
        buttons.lines += window == buttons.focus ? L"\tfocus\n" : L"\t-\n";
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    Search search{argv[1]};
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return 3;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(search.found, nullptr), &thread);
    Buttons buttons{thread.hwndFocus, {}};
    EnumChildWindows(search.found, listButton, reinterpret_cast<LPARAM>(&buttons));
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, buttons.lines.data(),
                            static_cast<int>(buttons.lines.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buttons.lines.data(), static_cast<int>(buttons.lines.size()),
                        utf8.data(), size, nullptr, nullptr);
    const HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
