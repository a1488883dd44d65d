// What the window tests compare the real window with: the main form of this backend with a given
// text in its status row, or a given folder's state in the message box that a click on the row
// shows. Texts come as hexadecimal UTF-8, so that no code page can change them on the way.
//   status_sample row HEX       the form, Label5 showing the text (beside the program's)
//   status_sample report DIR    the message box of DIR's state, DIR being the program's own
//   status_sample named DIR     the same for a folder given on the command line
//   status_sample hold DIR      holds DIR as a running swap does until killed, a message box
//                               showing once it does
//   status_sample question HEX  Windows: the question HEX ("Nie" its default) where the common
//                               controls lack TaskDialogIndirect; exit code 10 for yes, 11 for no
//   status_sample controls FILE (Windows) the form's client size, then one line per control:
//                               its text, "radio" or "-", its bounds in the client area and the
//                               extent of its text in the font it draws with; UTF-8 into FILE.
//                               Measured inside the process, which alone can use the form's font.
#ifdef _WIN32
#include <windows.h>

#include <fstream>
#endif

#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/ui.h"
#ifdef _WIN32
#include "platform/ui_win32.h"
#endif
#include "switching/folder_state.h"
#include "window/layout.h"
#include "window/texts.h"

namespace {

std::string fromHex(std::string_view hex) {
    std::string text;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        text += static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
    }
    return text;
}

#ifdef _WIN32
void* findsNothing(const char*) noexcept {
    return nullptr;
}
#endif

class NoEvents final : public platform::FormEvents {
  public:
    void onClick(std::size_t) override {}
    void onActivated() override {}
};

#ifdef _WIN32
BOOL CALLBACK listControl(HWND control, LPARAM parameter) {
    auto& lines = *reinterpret_cast<std::string*>(parameter);
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    const std::wstring caption = text;
    wchar_t kind[64] = {};
    GetClassNameW(control, kind, 64);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const bool radio =
        std::wstring(kind) == L"Button" && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
    SIZE extent{};
    HDC context = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    // UTF-16 to UTF-8 as the platform turns its names into text.
    lines += platform::systemFileSystem().toUtf8(caption) + (radio ? "\tradio" : "\t-");
    for (const LONG number :
         {box.left, box.top, box.right - box.left, box.bottom - box.top, extent.cx, extent.cy}) {
        lines += "\t" + std::to_string(number);
    }
    lines += "\n";
    return TRUE;
}

int listControls(platform::Application& application, const char* file) {
    NoEvents events;
    auto form = application.createMainForm(window::kMainForm, events);
    const HWND window = static_cast<HWND>(form->handle());
    RECT client{};
    GetClientRect(window, &client);
    std::string lines = std::to_string(client.right) + "\t" + std::to_string(client.bottom) + "\n";
    EnumChildWindows(window, listControl, reinterpret_cast<LPARAM>(&lines));
    std::ofstream(file, std::ios::binary) << lines;
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    if (std::strcmp(argv[1], "question") == 0) {
#ifdef _WIN32
        auto application = platform::createApplication(
            window::desktopWords(platform::systemFileSystem()), findsNothing);
        return application->askYesNo(fromHex(argv[2]), application->title(), false) ? 10 : 11;
#else
        return 2;
#endif
    }
    if (std::strcmp(argv[1], "row") != 0 && std::strcmp(argv[1], "report") != 0 &&
        std::strcmp(argv[1], "named") != 0 && std::strcmp(argv[1], "hold") != 0 &&
        std::strcmp(argv[1], "controls") != 0) {
        return 2;
    }
    auto application =
        platform::createApplication(window::desktopWords(platform::systemFileSystem()));
    if (std::strcmp(argv[1], "controls") == 0) {
#ifdef _WIN32
        return listControls(*application, argv[2]);
#else
        return 2;
#endif
    }
    if (std::strcmp(argv[1], "row") == 0) {
        NoEvents events;
        // Away from where the program's own form appears, so that both can be clicked.
        platform::FormLayout layout = window::kMainForm;
        layout.left += 2 * layout.clientWidth;
        layout.top += layout.clientHeight;
        auto form = application->createMainForm(layout, events);
        form->setText(window::Label5, fromHex(argv[2]));
        application->run();
        return 0;
    }
    switching::FileSystem& files = platform::systemFileSystem();
    switching::Path directory = platform::absolutePath(files.fromMarkerBytes(fromHex(argv[2])));
    if (directory.back() != switching::kSeparator) {
        directory += switching::kSeparator;
    }
    if (std::strcmp(argv[1], "hold") == 0) {
        const auto lock = files.lockFolder(directory, switching::FolderUse::Switch);
        if (!lock) {
            return 3;
        }
        application->showMessage("held", application->title(), platform::MessageIcon::Information);
        return 0;
    }
    const std::string programName =
        sizeof(switching::PathChar) == 1 ? "zmieniacz" : "Zmieniacz.exe";
    application->showMessage(
        window::stateReport(switching::inspectFolder(files, directory), files.toUtf8(directory),
                            programName, std::strcmp(argv[1], "named") == 0),
        application->title(), platform::MessageIcon::Information);
    return 0;
}
