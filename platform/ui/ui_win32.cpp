#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/text_win32.h"
#include "platform/dll_search/dll_search.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_win32.h"
#include "switching/failure.h"

namespace platform {
namespace {

using switching::FileError;
using switching::FileOperation;

constexpr wchar_t kWindowClass[] = L"TForm1";
constexpr int kDesignDpi = 96;
// Control ids stay clear of IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc.
constexpr int kFirstControlId = 100;
// Posted to the form by its background thread as it ends.
constexpr UINT kBackgroundEnded = WM_APP + 1;
// Posted to the form by itself once it is shown and painted.
constexpr UINT kShown = WM_APP + 2;
// Between a radio button's round box and its text, at 96 dpi: the button control leaves about
// this much (Windows a little less, Wine 4 pixels after its 13-pixel box).
constexpr int kRadioTextGap = 6;
// The program cannot start without its window. Not 1: Wine ends a process with 1 when Wine itself
// fails, in its loader or in the connection to its server.
constexpr int kStartFailureExitCode = 2;

// Call with GetLastError() read right after the failing call; name: the control's, if any.
[[noreturn]] void fail(DesktopOperation operation, DWORD error, std::string_view name = {}) {
    throw DesktopError(operation, switching::win32Code(error),
                       systemMessage(static_cast<int>(error)), std::string(name));
}

// A call that gives no code for its failure.
[[noreturn]] void fail(DesktopOperation operation) {
    throw DesktopError(operation, {}, {});
}

std::wstring widen(std::string_view text) {
    return widenUtf8(text);
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

class ScreenContext {
  public:
    ScreenContext() : context_(GetDC(nullptr)) {
        if (context_ == nullptr) {
            fail(DesktopOperation::ReadScreen);
        }
    }
    ~ScreenContext() { ReleaseDC(nullptr, context_); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    HDC get() const { return context_; }

  private:
    HDC context_;
};

class FontSelection {
  public:
    FontSelection(HDC context, HFONT font)
        : context_(context), previous_(SelectObject(context, font)) {}
    ~FontSelection() { SelectObject(context_, previous_); }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

  private:
    HDC context_;
    HGDIOBJ previous_;
};

class FontHandle {
  public:
    explicit FontHandle(HFONT font) : font_(font) {}
    ~FontHandle() {
        if (font_ != nullptr) {
            DeleteObject(font_);
        }
    }
    FontHandle(FontHandle&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
    FontHandle& operator=(FontHandle&&) = delete;
    HFONT get() const { return font_; }

  private:
    HFONT font_;
};

// The width message boxes' texts are wrapped to, at 96 dpi: under what Wine's message box allows
// its text (176 dialog units, 251 pixels in its Tahoma); Windows' box is as wide as the longest
// line. The task dialog is made wide enough for it beside its icon.
constexpr int kMessageTextWidth = 230;
constexpr int kTaskDialogMargins = 60;
// What a message box or task dialog takes besides its text, at 96 dpi: its title bar, margins
// and buttons.
constexpr int kBoxFrameHeight = 150;

// The height of the work area of the screen a box owned by owner shows on (the primary one
// without an owner).
int workAreaHeight(HWND owner) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR screen = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
    if (screen != nullptr && GetMonitorInfoW(screen, &monitor) != FALSE) {
        return monitor.rcWork.bottom - monitor.rcWork.top;
    }
    return GetSystemMetrics(SM_CYSCREEN);
}

// What a box leaves out goes whole to standard error, where the program has one (started from
// a console or under Wine from a terminal).
void keepWhole(std::string_view text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string line = std::string(text) + "\n";
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::size_t ellipses(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("…"); at != std::string_view::npos;
         at = text.find("…", at + 1)) {
        ++count;
    }
    return count;
}

// What a message box or task dialog shows: the text wrapped at spaces in the font they draw
// with, the system's message font, so that the system's own wrap, which breaks after "!" (in
// "!dontremove.txt") too, finds no line to break; shortened as boxText does so that the box fits
// the screen of owner. The width of the wrap, in pixels, goes to wrapWidth; the average character
// width of the font, which dialog units count in, to charWidth.
std::wstring messageText(std::string_view text, HWND owner, int& wrapWidth, int& charWidth) {
    wrapWidth = MulDiv(kMessageTextWidth, screenDpi(), kDesignDpi);
    charWidth = 0;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) == FALSE) {
        return widen(text);
    }
    const FontHandle font(CreateFontIndirectW(&metrics.lfMessageFont));
    HDC screen = GetDC(nullptr);
    if (font.get() == nullptr || screen == nullptr) {
        if (screen != nullptr) {
            ReleaseDC(nullptr, screen);
        }
        return widen(text);
    }
    std::string wrapped;
    {
        const FontSelection selection(screen, font.get());
        const auto width = [&](std::string_view line) {
            const std::wstring wide = widen(line);
            SIZE size{};
            GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
            return static_cast<int>(size.cx);
        };
        // A path wider than the box is shortened by us, between characters, not by the system.
        TEXTMETRICW fontMetrics{};
        const int lineHeight = GetTextMetricsW(screen, &fontMetrics) != FALSE
                                   ? static_cast<int>(fontMetrics.tmHeight)
                                   : 16;
        wrapped = boxText(text, wrapWidth,
                          workAreaHeight(owner) - MulDiv(kBoxFrameHeight, screenDpi(), kDesignDpi),
                          lineHeight, width);
        constexpr std::string_view kAlphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        charWidth = (width(kAlphabet) / 26 + 1) / 2;
    }
    ReleaseDC(nullptr, screen);
    if (ellipses(wrapped) > ellipses(text)) {
        keepWhole(text);
    }
    return widen(wrapped);
}

std::wstring faceOf(HDC screen, HFONT font) {
    const FontSelection selection(screen, font);
    wchar_t face[LF_FACESIZE]{};
    GetTextFaceW(screen, LF_FACESIZE, face);
    return face;
}

bool sameFace(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// GDI draws a raster font such as MS Sans Serif through the code page of its character set, so a
// character outside that code page comes out as another one ("Działaj" as "Dzia?aj").
bool holdsTexts(HDC screen, HFONT font, const std::vector<std::wstring>& texts) {
    const FontSelection selection(screen, font);
    TEXTMETRICW metrics{};
    CHARSETINFO charset{};
    if (GetTextMetricsW(screen, &metrics) == FALSE ||
        TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<DWORD_PTR>(metrics.tmCharSet)),
                             &charset, TCI_SRCCHARSET) == FALSE) {
        return false;
    }
    return std::all_of(texts.begin(), texts.end(), [&](const std::wstring& text) {
        BOOL replaced = FALSE;
        return text.empty() || (WideCharToMultiByte(charset.ciACP, WC_NO_BEST_FIT_CHARS,
                                                    text.data(), static_cast<int>(text.size()),
                                                    nullptr, 0, nullptr, &replaced) > 0 &&
                                replaced == FALSE);
    });
}

int CALLBACK addCharset(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    auto& charsets = *reinterpret_cast<std::vector<BYTE>*>(found);
    if (std::find(charsets.begin(), charsets.end(), font->lfCharSet) == charsets.end()) {
        charsets.push_back(font->lfCharSet);
    }
    return 1;
}

// The character sets the system has the face in; none when it lacks the face. Asks the font list,
// since a font once selected may be matched from a cache however the list changes.
std::vector<BYTE> charsetsOf(HDC screen, const LOGFONTW& font) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    std::copy(std::begin(font.lfFaceName), std::end(font.lfFaceName), query.lfFaceName);
    std::vector<BYTE> charsets;
    EnumFontFamiliesExW(screen, &query, addCharset, reinterpret_cast<LPARAM>(&charsets), 0);
    return charsets;
}

int pointsOf(const FormLayout& layout) {
    return MulDiv(layout.fontHeight, 72, kDesignDpi);
}

// The form's font as the classic framework gets it: the face the form resource names or, where
// the system lacks it, the system's dialog font; in the first of the face's character sets that
// holds every text of the form.
FontHandle createFormFont(const FormLayout& layout, int dpi) {
    LOGFONTW font{};
    font.lfHeight = -MulDiv(pointsOf(layout), dpi, 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    widen(layout.fontName).copy(font.lfFaceName, LF_FACESIZE - 1);

    const ScreenContext screen;
    std::vector<BYTE> charsets = charsetsOf(screen.get(), font);
    if (charsets.empty()) {
        LOGFONTW dialog{};
        const int size = static_cast<int>(sizeof dialog);
        if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), size, &dialog) > 0) {
            std::copy(std::begin(dialog.lfFaceName), std::end(dialog.lfFaceName), font.lfFaceName);
            charsets = charsetsOf(screen.get(), font);
        }
    }
    FontHandle chosen(CreateFontIndirectW(&font));
    if (chosen.get() == nullptr) {
        fail(DesktopOperation::CreateWindowFont);
    }

    std::vector<std::wstring> texts;
    for (const ControlLayout& control : layout.controls) {
        texts.push_back(widen(control.text));
    }
    if (holdsTexts(screen.get(), chosen.get(), texts)) {
        return chosen;
    }
    const std::wstring face = faceOf(screen.get(), chosen.get());
    for (const BYTE charset : charsets) {
        font.lfCharSet = charset;
        FontHandle candidate(CreateFontIndirectW(&font));
        if (candidate.get() != nullptr && sameFace(faceOf(screen.get(), candidate.get()), face) &&
            holdsTexts(screen.get(), candidate.get(), texts)) {
            return candidate;
        }
    }
    return chosen;
}

// Destroys the window unless the window went first (WM_NCDESTROY calls forget()).
class WindowHandle {
  public:
    WindowHandle() = default;
    ~WindowHandle() {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;
    void adopt(HWND window) { window_ = window; }
    void forget() { window_ = nullptr; }
    HWND get() const { return window_; }

  private:
    HWND window_ = nullptr;
};

class Win32Form;

class Win32Application final : public Application {
  public:
    explicit Win32Application(DesktopWords words);

    std::unique_ptr<Form> createMainForm(const FormLayout& layout, FormEvents& events) override;
    void run() override;
    void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
    bool askYesNo(std::string_view text, std::string_view caption, bool yesIsDefault) override;
    std::string title() const override { return title_; }
    // The Windows program lies in the host's folder (or is given it) and never asks for it.
    std::optional<switching::Path> chooseFolder(std::string_view,
                                                const std::optional<switching::Path>&) override {
        throw DesktopError(DesktopOperation::ChooseFolder, switching::errnoCode(ENOTSUP), {});
    }
    // A GUI program has no console to write to.
    void showProgramText(std::string_view text, MessageIcon icon) override {
        showMessage(text, title_, icon);
    }

    HINSTANCE instance() const { return instance_; }
    bool isMainForm(const Win32Form* form) const { return mainForm_ == form; }
    void formGone(const Win32Form* form) {
        if (mainForm_ == form) {
            mainForm_ = nullptr;
        }
    }
    // The last resort for a failure that even the standard report could not show.
    void reportUnexpected() noexcept;
    void registerWindowClass();
    // Reports the exception being handled and ends the program, which cannot go on.
    [[noreturn]] void startFailed() noexcept;
    // Once the common controls are initialised: their TaskDialogIndirect, if they have it.
    void findTaskDialog(CommonControlsLookup lookup) noexcept;

  private:
    HWND mainWindow() const;
    using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    TaskDialogFunction taskDialog_ = nullptr;

    HINSTANCE instance_;
    std::string title_;
    std::wstring wideTitle_;
    // Ready before they are needed: the question's buttons, and the box that cannot fail.
    std::wstring wideYes_, wideNo_, wideUnknownFailure_;
    Win32Form* mainForm_ = nullptr;
};

class Win32Form final : public Form {
  public:
    Win32Form(Win32Application& application, const FormLayout& layout, FormEvents& events);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    bool isChecked(std::size_t control) const override {
        return SendMessageW(controls_.at(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool isEnabled(std::size_t control) const override {
        return IsWindowEnabled(controls_.at(control)) != FALSE;
    }
    void setEnabled(std::size_t control, bool enabled) override {
        EnableWindow(controls_.at(control), enabled ? TRUE : FALSE);
    }
    void setText(std::size_t control, std::string_view text) override;
    std::string shownText(std::size_t control) const override;
    void close() override {
        if (window_.get() != nullptr) {
            DestroyWindow(window_.get());
        }
    }
    switching::NativeWindow handle() const override { return window_.get(); }
    void runInBackground(std::function<void()> work, std::function<void()> done) override;

    HWND window() const { return window_.get(); }
    void show();
    void attach(HWND window) { window_.adopt(window); }
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    struct Bounds {
        int left, top, width, height;
    };
    // The classic form scaling: edges are scaled, so neighbouring controls stay aligned. A
    // control that spans the form spans its client width.
    Bounds scaled(const ControlLayout& control) const;
    int scaled(int length) const { return MulDiv(length, dpi_, kDesignDpi); }
    int textWidth(const std::wstring& text) const;
    int neededWidth(const ControlLayout& control) const;
    int neededClientWidth() const;
    bool spansForm(const ControlLayout& control) const {
        return control.left == 0 && control.width == layout_.clientWidth;
    }
    void createControls();
    void onClicked(HWND control);
    void rememberRadioStates();
    static DWORD WINAPI backgroundThread(void* form);
    void backgroundEnded();
    void focusFirstControl();
    HWND focusedPushButton() const;

    Win32Application& application_;
    const FormLayout& layout_;
    FormEvents& events_;
    const int dpi_;
    FontHandle font_;
    int clientWidth_;      // scaled, and grown where the font's texts need it
    WindowHandle window_;  // after font_, so the controls go before their font
    std::vector<HWND> controls_;
    std::vector<bool> wasChecked_;
    std::vector<HWND> tabOrder_;
    HWND lastFocus_ = nullptr;
    // Activations are reported once the form is on the screen (kShown): the first comes while
    // ShowWindow maps it.
    bool shown_ = false;
    // The work on a thread of its own (GCC's win32 thread model has no std::thread) and what
    // runs once it ends; the thread posts to workWindow_, read only by it.
    HANDLE background_ = nullptr;
    std::function<void()> work_, done_;
    HWND workWindow_ = nullptr;
};

LRESULT CALLBACK formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* form = static_cast<Win32Form*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->attach(window);
    }
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->handleMessage(message, wParam, lParam);
}

// A form without a title of its own shows the application title: the taskbar button, Alt+Tab
// and the task manager all show a window's own title. (The classic framework gave the taskbar
// button to a hidden application window that owned the form; under Wine, which Linux players
// run the program in, the X11 taskbar shows the mapped form and not that hidden window.)
std::wstring windowTitle(const Win32Application& application, const FormLayout& layout) {
    return widen(layout.title.empty() ? application.title() : std::string(layout.title));
}

Win32Form::Win32Form(Win32Application& application, const FormLayout& layout, FormEvents& events)
    : application_(application),
      layout_(layout),
      events_(events),
      dpi_(screenDpi()),
      font_(createFormFont(layout, dpi_)),
      clientWidth_(neededClientWidth()),
      controls_(layout.controls.size(), nullptr),
      wasChecked_(layout.controls.size(), false) {
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD extendedStyle = 0;
    RECT frame{0, 0, clientWidth_, scaled(layout.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    const HWND created =
        CreateWindowExW(extendedStyle, kWindowClass, windowTitle(application, layout).c_str(),
                        style, layout.left, layout.top, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, application.instance(), this);
    if (created == nullptr) {
        fail(DesktopOperation::CreateMainWindow, GetLastError());
    }
    try {
        createControls();
    } catch (...) {
        close();
        throw;
    }
}

Win32Form::~Win32Form() {
    // Destroying the window now, while the form is still whole, lets WM_NCDESTROY unhook it.
    close();
    // The work was told to stop; what it posts to the window that is gone is dropped.
    if (background_ != nullptr) {
        WaitForSingleObject(background_, INFINITE);
        CloseHandle(background_);
    }
    application_.formGone(this);
}

void Win32Form::runInBackground(std::function<void()> work, std::function<void()> done) {
    if (background_ != nullptr) {
        throw switching::Failure("runInBackground: one work at a time");
    }
    work_ = std::move(work);
    done_ = std::move(done);
    workWindow_ = window_.get();
    background_ = CreateThread(nullptr, 0, backgroundThread, this, 0, nullptr);
    if (background_ == nullptr) {
        const DWORD error = GetLastError();
        work_ = nullptr;
        done_ = nullptr;
        fail(DesktopOperation::StartThread, error);
    }
}

DWORD WINAPI Win32Form::backgroundThread(void* parameter) {
    Win32Form& form = *static_cast<Win32Form*>(parameter);
    try {
        form.work_();
    } catch (...) {
        // The work says its own failures through what done finds.
    }
    // A full message queue refuses the post, and the follow-up would never run: post again until
    // it is taken or the window is gone (the form's destructor destroys it, then waits for us).
    while (PostMessageW(form.workWindow_, kBackgroundEnded, 0, 0) == FALSE &&
           IsWindow(form.workWindow_) != FALSE) {
        Sleep(10);
    }
    return 0;
}

void Win32Form::backgroundEnded() {
    if (background_ == nullptr) {
        return;
    }
    WaitForSingleObject(background_, INFINITE);
    CloseHandle(background_);
    background_ = nullptr;
    work_ = nullptr;
    const std::function<void()> done = std::exchange(done_, nullptr);
    if (done) {
        // A failure of what follows the work is worded as every event's is, as on FLTK.
        application_.guard(done);
    }
}

Win32Form::Bounds Win32Form::scaled(const ControlLayout& control) const {
    const int left = scaled(control.left);
    const int top = scaled(control.top);
    const int width =
        spansForm(control) ? clientWidth_ : scaled(control.left + control.width) - left;
    return {left, top, width, scaled(control.top + control.height) - top};
}

// What a caption needs to be drawn whole: a label its measured text, a radio button its round
// box, the gap after it and its text; 0 for a control of the designed width.
int Win32Form::neededWidth(const ControlLayout& control) const {
    switch (control.kind) {
        case ControlKind::Label:
            return textWidth(widen(control.text));
        case ControlKind::RadioButton:
            return GetSystemMetrics(SM_CXMENUCHECK) + scaled(kRadioTextGap) +
                   textWidth(widen(control.text));
        case ControlKind::PushButton:
        case ControlKind::StatusLabel:
            return 0;
    }
    return 0;
}

// The designed client width wherever the designed font is there. Where the form's font resolved
// to a wider face (a Wine prefix without MS Sans Serif, say), the form grows by what its widest
// caption needs, keeping the design's right margin, so that every caption is drawn whole.
int Win32Form::neededClientWidth() const {
    int designedRight = 0;
    int neededRight = 0;
    for (const ControlLayout& control : layout_.controls) {
        if (spansForm(control)) {
            continue;
        }
        designedRight = std::max(designedRight, scaled(control.left + control.width));
        neededRight = std::max(neededRight, scaled(control.left) + neededWidth(control));
    }
    const int designed = scaled(layout_.clientWidth);
    return std::max(designed, neededRight + designed - designedRight);
}

void Win32Form::setText(std::size_t control, std::string_view text) {
    const HWND window = controls_.at(control);
    if (layout_.controls[control].kind == ControlKind::StatusLabel) {
        RECT client{};
        GetClientRect(window, &client);
        text = fittingForm(text, [&](std::string_view line) {
            return textWidth(widen(line)) <= client.right - client.left;
        });
    }
    SetWindowTextW(window, widen(text).c_str());
}

std::string Win32Form::shownText(std::size_t control) const {
    const HWND window = controls_.at(control);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return narrowUtf8(text);
}

int Win32Form::textWidth(const std::wstring& text) const {
    const ScreenContext screen;
    const FontSelection selection(screen.get(), font_.get());
    SIZE size{};
    if (GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &size) ==
        FALSE) {
        fail(DesktopOperation::MeasureText);
    }
    return size.cx;
}

void Win32Form::createControls() {
    // Creation order is the z-order, which is the order the dialog manager tabs through.
    std::vector<std::size_t> order(layout_.controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto rank = [this](std::size_t index) {
        const int tabOrder = layout_.controls[index].tabOrder;
        return tabOrder == kNoTabStop ? INT_MAX : tabOrder;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });

    ControlKind previousKind = ControlKind::Label;
    bool first = true;
    for (const std::size_t index : order) {
        const ControlLayout& control = layout_.controls[index];
        const std::wstring text = widen(control.text);
        Bounds bounds = scaled(control);
        const bool startsGroup =
            first || control.kind != ControlKind::RadioButton || previousKind != control.kind;
        DWORD style = WS_CHILD | WS_VISIBLE | (startsGroup ? WS_GROUP : 0) |
                      (control.enabled ? 0 : WS_DISABLED);
        const wchar_t* windowClass = L"BUTTON";
        switch (control.kind) {
            case ControlKind::Label:
                windowClass = L"STATIC";
                // Like the framework's label: one line, clipped, '&' shown as it is.
                style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
                bounds.width = textWidth(text);
                break;
            case ControlKind::RadioButton:
                // Not a tab stop until checked: the group is one stop, at its checked button.
                style |= BS_AUTORADIOBUTTON;
                bounds.width = std::max(bounds.width, neededWidth(control));
                break;
            case ControlKind::PushButton:
                style |= BS_PUSHBUTTON;
                if (control.tabOrder != kNoTabStop) {
                    style |= WS_TABSTOP;
                }
                break;
            case ControlKind::StatusLabel:
                windowClass = L"STATIC";
                // One centred line of the designed width, "…" where the text is longer, and
                // clicks reported (STN_CLICKED).
                style |= SS_CENTER | SS_ENDELLIPSIS | SS_NOPREFIX | SS_NOTIFY;
                break;
        }
        const auto id = static_cast<INT_PTR>(kFirstControlId + static_cast<int>(index));
        controls_[index] =
            CreateWindowExW(0, windowClass, text.c_str(), style, bounds.left, bounds.top,
                            bounds.width, bounds.height, window_.get(), reinterpret_cast<HMENU>(id),
                            application_.instance(), nullptr);
        if (controls_[index] == nullptr) {
            fail(DesktopOperation::CreateControl, GetLastError(), control.name);
        }
        SendMessageW(controls_[index], WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        if (control.tabOrder != kNoTabStop) {
            tabOrder_.push_back(controls_[index]);
        }
        previousKind = control.kind;
        first = false;
    }
}

void Win32Form::show() {
    ShowWindow(window_.get(), SW_SHOWDEFAULT);
    UpdateWindow(window_.get());
    PostMessageW(window_.get(), kShown, 0, 0);
}

void Win32Form::rememberRadioStates() {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (layout_.controls[i].kind != ControlKind::RadioButton) {
            continue;
        }
        wasChecked_[i] = isChecked(i);
        const LONG_PTR style = GetWindowLongPtrW(controls_[i], GWL_STYLE);
        const LONG_PTR wanted = wasChecked_[i] ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP};
        if (wanted != style) {
            SetWindowLongPtrW(controls_[i], GWL_STYLE, wanted);
        }
    }
}

void Win32Form::onClicked(HWND window) {
    const auto found = std::find(controls_.begin(), controls_.end(), window);
    if (window == nullptr || found == controls_.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(found - controls_.begin());
    switch (layout_.controls[index].kind) {
        case ControlKind::Label:
            return;
        case ControlKind::RadioButton: {
            // The button reports every click, and Windows also reports focus arriving on an
            // unchecked one; only a change to checked is an event.
            const bool becameChecked = isChecked(index) && !wasChecked_[index];
            rememberRadioStates();
            if (!becameChecked) {
                return;
            }
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::StatusLabel:
            break;
    }
    application_.dispatch(events_, index);
}

HWND Win32Form::focusedPushButton() const {
    const HWND focus = GetFocus();
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i] == focus && layout_.controls[i].kind == ControlKind::PushButton &&
            IsWindowEnabled(focus)) {
            return focus;
        }
    }
    return nullptr;
}

void Win32Form::focusFirstControl() {
    if (lastFocus_ != nullptr && IsChild(window_.get(), lastFocus_) &&
        IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
        return;
    }
    for (const HWND control : tabOrder_) {
        if (IsWindowEnabled(control)) {
            SetFocus(control);
            return;
        }
    }
    SetFocus(window_.get());
}

LRESULT Win32Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const HWND window = window_.get();
    try {
        switch (message) {
            case WM_COMMAND:
                // A status label's STN_CLICKED has the same code.
                if (HIWORD(wParam) == BN_CLICKED) {
                    HWND source = reinterpret_cast<HWND>(lParam);
                    // The dialog manager turns Enter into IDOK; as in the framework, Enter
                    // presses the focused push button.
                    if (source == nullptr && LOWORD(wParam) == IDOK) {
                        source = focusedPushButton();
                    }
                    onClicked(source);
                    return 0;
                }
                break;
            case WM_ACTIVATE:
                // A plain window gives the focus to itself; keep it on a control, as a dialog
                // does, so the keyboard works after a message box too.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    const HWND focus = GetFocus();
                    if (IsChild(window, focus)) {
                        lastFocus_ = focus;
                    }
                } else if (HIWORD(wParam) == 0) {
                    focusFirstControl();
                    if (shown_) {
                        application_.dispatchActivated(events_);
                    }
                }
                return 0;
            case kShown:
                shown_ = true;
                application_.dispatchActivated(events_);
                return 0;
            case kBackgroundEnded:
                backgroundEnded();
                return 0;
            case WM_DESTROY:
                if (application_.isMainForm(this)) {
                    PostQuitMessage(0);
                }
                return 0;
            case WM_NCDESTROY:
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                window_.forget();
                application_.formGone(this);
                break;
            default:
                break;
        }
    } catch (...) {
        application_.reportUnexpected();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Win32Application::Win32Application(DesktopWords words)
    : Application(std::move(words)),
      instance_(GetModuleHandleW(nullptr)),
      wideYes_(widen(this->words().yes)),
      wideNo_(widen(this->words().no)),
      wideUnknownFailure_(widen(this->words().unknownFailure)) {
    // The form's renames show the shell's progress window, owned by the form.
    renameOwnedFoldersWith(&shellRename);
    try {
        switching::FileSystem& files = systemFileSystem();
        title_ =
            defaultApplicationTitle(files.toUtf8(switching::fileNameOf(files.executablePath())));
        wideTitle_ = widen(title_);
    } catch (const std::exception&) {
        // Without a title the message boxes show the system's default caption.
    }
}

void Win32Application::registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = formProcedure;
    windowClass.hInstance = instance_;
    // The application icon, icon group 1 of app/windows/Zmieniacz.rc, in the sizes the title
    // bar and the task bar ask for.
    const auto icon = [this](int widthMetric, int heightMetric) {
        return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(widthMetric),
                                             GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
    };
    windowClass.hIcon = icon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) {
        fail(DesktopOperation::RegisterWindowClass, GetLastError());
    }
}

HWND Win32Application::mainWindow() const {
    return mainForm_ != nullptr ? mainForm_->window() : nullptr;
}

std::unique_ptr<Form> Win32Application::createMainForm(const FormLayout& layout,
                                                       FormEvents& events) {
    try {
        auto form = std::make_unique<Win32Form>(*this, layout, events);
        mainForm_ = form.get();
        return form;
    } catch (...) {
        startFailed();
    }
}

void Win32Application::run() {
    if (mainForm_ == nullptr) {
        return;
    }
    mainForm_->show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        const HWND main = mainWindow();
        if (main != nullptr && IsDialogMessageW(main, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Application::showMessage(std::string_view text, std::string_view caption,
                                   MessageIcon icon) {
    const UINT type = icon == MessageIcon::Information ? UINT{MB_OK | MB_ICONINFORMATION}
                                                       : UINT{MB_OK | MB_ICONERROR};
    int wrapWidth = 0, charWidth = 0;
    MessageBoxW(mainWindow(), messageText(text, mainWindow(), wrapWidth, charWidth).c_str(),
                widen(caption).c_str(), type);
}

// A task dialog with buttons of our own: MessageBoxW labels Yes and No in the language of the
// user's Windows, under a question that names the program's own buttons. No carries the id of
// Cancel, so that Escape and the close button answer it (renaming nothing) on Windows and under
// Wine alike.
bool Win32Application::askYesNo(std::string_view text, std::string_view caption,
                                bool yesIsDefault) {
    int wrapWidth = 0, charWidth = 0;
    const std::wstring wideText = messageText(text, mainWindow(), wrapWidth, charWidth);
    const std::wstring wideCaption = widen(caption);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, wideYes_.c_str()}, {IDCANCEL, wideNo_.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = mainWindow();
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_HICON_MAIN;
    config.pszWindowTitle = wideCaption.c_str();
    // The system's shared question icon, as MB_ICONQUESTION shows it; never freed.
    config.hMainIcon = static_cast<HICON>(
        LoadImageW(nullptr, IDI_QUESTION, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    config.pszContent = wideText.c_str();
    // In dialog units, four to an average character: wide enough for the wrapped lines beside
    // the icon, so that the dialog's own wrap breaks none of them again.
    if (charWidth > 0) {
        const int dialogWidth = wrapWidth + GetSystemMetrics(SM_CXICON) +
                                MulDiv(kTaskDialogMargins, screenDpi(), kDesignDpi);
        config.cxWidth = static_cast<UINT>(MulDiv(dialogWidth, 4, charWidth));
    }
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = yesIsDefault ? IDYES : IDCANCEL;
    int answer = IDCANCEL;
    if (taskDialog_ != nullptr && SUCCEEDED(taskDialog_(&config, &answer, nullptr, nullptr))) {
        return answer == IDYES;
    }
    // Still a question, if with the system's words for the buttons.
    const UINT type =
        MB_YESNO | MB_ICONQUESTION | (yesIsDefault ? UINT{MB_DEFBUTTON1} : UINT{MB_DEFBUTTON2});
    return MessageBoxW(mainWindow(), wideText.c_str(), wideCaption.c_str(), type) == IDYES;
}

// Looked up, not imported: only comctl32 6 (Windows Vista and later) has it, and where the
// manifest is not honoured the loader binds 5.82, which would refuse to start a program that
// imports it, before it could say a word.
void Win32Application::findTaskDialog(CommonControlsLookup lookup) noexcept {
    // The cast between function types is the documented way to use what GetProcAddress returns.
    taskDialog_ = reinterpret_cast<TaskDialogFunction>(lookup("TaskDialogIndirect"));
}

void Win32Application::reportUnexpected() noexcept {
    MessageBoxW(mainWindow(), wideUnknownFailure_.c_str(),
                wideTitle_.empty() ? nullptr : wideTitle_.c_str(), MB_OK | MB_ICONERROR);
}

void Win32Application::startFailed() noexcept {
    // main() has no handler: an exception leaving here would end the program without a word.
    reportCurrentFailure();
    std::exit(kStartFailureExitCode);
}

}  // namespace

void* commonControlsFunction(const char* name) noexcept {
    // By the address of a function imported from it: by name, with versions 5 and 6 both loaded
    // (the shell loads its own), either could be found.
    HMODULE controls = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&InitCommonControlsEx), &controls) == FALSE) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(controls, name));
}

std::unique_ptr<Application> createApplication(DesktopWords words) {
    return createApplication(std::move(words), commonControlsFunction);
}

std::unique_ptr<Application> createApplication(DesktopWords words, CommonControlsLookup lookup) {
    // First of all: the program sits among other people's DLLs, so the DLLs the shell, the
    // common controls and the themes load later are to come from System32, as far as this
    // Windows allows (platform/dll_search/dll_search.h says what a Windows 7 without KB2533623
    // leaves open).
    unsigned long dllSearchError = 0;
    const DllSearch dllSearch = narrowDllSearch(dllSearchError);
    auto application = std::make_unique<Win32Application>(std::move(words));
    try {
        if (dllSearch == DllSearch::Unchanged) {
            throw FileError(FileOperation::NarrowLibrarySearch, {},
                            switching::win32Code(dllSearchError),
                            systemMessage(static_cast<int>(dllSearchError)));
        }
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        if (InitCommonControlsEx(&controls) == FALSE) {
            fail(DesktopOperation::PrepareControls);
        }
        application->findTaskDialog(lookup);
        application->registerWindowClass();
    } catch (...) {
        application->startFailed();
    }
    return application;
}

}  // namespace platform
