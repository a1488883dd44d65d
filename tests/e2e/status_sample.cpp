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
//   status_sample rows FILE     every kind of status row, in the program's own folder and in
//                               folders of short, long and very long names, set in the form's
//                               Label5: one line per row into FILE, UTF-8, with what the label
//                               shows; exit code 1 when a row is cut (no whole form of it fits)
//                               or lost its "(kliknij)"
//   status_sample controls FILE (Windows) the form's client size, then one line per control:
//                               its text, "radio" or "-", its bounds in the client area and the
//                               extent of its text in the font it draws with; UTF-8 into FILE.
//                               Measured inside the process, which alone can use the form's font.
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/ui/ui.h"
#ifdef _WIN32
#include "platform/common/text_win32.h"
#include "platform/ui/ui_win32.h"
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

// Whether Label5 shows `shown` whole in the font it draws with; FLTK's label cuts what does not
// fit, so there the shown text is whole when it is one of the row's forms.
bool drawnWhole([[maybe_unused]] platform::Form& form, [[maybe_unused]] const std::string& shown) {
#ifdef _WIN32
    // The backend numbers its controls from 100, in the layout's order.
    const HWND label = GetDlgItem(static_cast<HWND>(form.handle()), 100 + window::Label5);
    const std::wstring text = platform::widenUtf8(shown);
    RECT client{};
    GetClientRect(label, &client);
    SIZE extent{};
    HDC context = GetDC(label);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(label, context);
    return extent.cx <= client.right - client.left;
#else
    return true;
#endif
}

std::vector<std::string> formsOf(const std::string& text) {
    std::vector<std::string> forms;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        forms.push_back(text.substr(start, end - start));
    }
    forms.push_back(text.substr(start));
    return forms;
}

// Every kind of row the window shows.
std::vector<std::pair<std::string, std::string>> everyRow(std::string_view programName,
                                                          const std::string& folder) {
    using switching::StateProblem;
    std::vector<std::pair<std::string, std::string>> rows;
    const auto add = [&](const std::string& name, const switching::FolderState& state) {
        rows.emplace_back(name, window::statusLine(state, programName, folder));
    };
    switching::FolderState healthy;
    healthy.hasActive = true;
    healthy.active.folder = "textures";
    for (const switching::Season& season : switching::kSeasons) {
        healthy.active.marker = {.kind = switching::MarkerReading::Kind::Season,
                                 .value = std::string(season.key),
                                 .season = &season};
        add("season " + std::string(season.key), healthy);
    }
    for (const std::size_t count : {1U, 2U, 5U, 12U, 22U, 104U}) {
        switching::FolderState problems = healthy;
        problems.problems.assign(count, {.kind = StateProblem::Kind::MarkerMissing});
        add(std::to_string(count) + " problems", problems);
    }
    switching::FolderState noSeason = healthy;
    noSeason.active.marker = {.kind = switching::MarkerReading::Kind::OtherValue, .value = "x"};
    add("active set of no season", noSeason);
    switching::FolderState running;
    running.switchRunning = true;
    add("swap running", running);
    switching::FolderState empty;
    empty.problems = {{.kind = StateProblem::Kind::NoActiveSet}};
    add("no set at all", empty);
    for (const std::string& program :
         {std::string("sleep"), std::string("symulator.exe"),
          std::string("Symulator_Kolejowy_Edycja_Kolekcjonerska_2026.exe")}) {
        for (const std::size_t holders : {1U, 2U}) {
            switching::FolderState held = healthy;
            StateProblem inUse{.kind = StateProblem::Kind::SetInUse, .folder = "textures"};
            inUse.holders.assign(holders, {.program = program, .pid = 4242});
            held.problems = {inUse, {.kind = StateProblem::Kind::MarkerMissing}};
            add("held by " + std::to_string(holders) + ", " + program, held);
        }
    }
    rows.emplace_back("unreadable", window::unreadableFolderLine(folder));
    rows.emplace_back("first look", std::string(window::kLookingLine));
    return rows;
}

int checkRows(platform::Application& application, const char* file) {
    NoEvents events;
    auto form = application.createMainForm(window::kMainForm, events);
    const std::string programName =
        sizeof(switching::PathChar) == 1 ? "zmieniacz" : "Zmieniacz.exe";
    std::string lines;
    bool whole = true;
    for (const std::string& folder :
         {std::string(), std::string("Gra"), std::string("Symulator_pociagow_2026"),
          std::string("Symulator pociągów – wersja kolekcjonerska"), std::string(120, 'x')}) {
        for (const auto& [name, text] : everyRow(programName, folder)) {
            form->setText(window::Label5, text);
            const std::string shown = form->shownText(window::Label5);
            const std::vector<std::string> forms = formsOf(text);
            const bool aForm = std::find(forms.begin(), forms.end(), shown) != forms.end();
            const bool click = forms.front().find("(kliknij)") == std::string::npos ||
                               shown.find("(kliknij)") != std::string::npos;
            const bool ok = aForm && click && drawnWhole(*form, shown);
            whole = whole && ok;
            lines += std::string(ok ? "whole" : "CUT") + "\t" + name + "\t" + folder + "\t" +
                     shown + "\n";
        }
    }
    std::ofstream(file, std::ios::binary) << lines;
    return whole ? 0 : 1;
}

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
        std::strcmp(argv[1], "controls") != 0 && std::strcmp(argv[1], "rows") != 0) {
        return 2;
    }
    auto application =
        platform::createApplication(window::desktopWords(platform::systemFileSystem()));
    if (std::strcmp(argv[1], "rows") == 0) {
        return checkRows(*application, argv[2]);
    }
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
