// The FLTK 1.3 backend: the main form as one Fl_Window built from the layout data, and FLTK's
// common dialogs as message boxes.

// Ours first: FLTK's headers bring in Xlib, whose macros (Status) would break them.
#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "switching/failure.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <errno.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Generated at build time from app/windows/Zmieniacz.ico (cmake/app_linux.cmake).
#include "app_icon.h"

namespace platform {
namespace {

constexpr Fl_Font kFont = FL_HELVETICA;
// Fl_Widget::draw_label() keeps this much space on each side of a left-aligned label.
constexpr int kLabelMargin = 3;
constexpr Fl_Fontsize kSmallestLabelSize = 8;
// FLTK's message box grows to its longest line; wrapping at the width of its own text area
// keeps long messages readable, as a Windows message box does.
constexpr int kMessageTextWidth = 340;
// The program's name for the desktop: the WM_CLASS of every window, which the desktop entry's
// StartupWMClass names (app/linux/zmieniacz.desktop), and the main window's title and icon
// name where the form gives none, since X11 taskbars show the title.
constexpr const char* kDesktopName = "Zmieniacz";

// FLTK reads "@" in a label as the start of a symbol; "@@" draws the character itself.
std::string literalLabel(std::string_view text) {
    std::string label;
    for (const char c : text) {
        label += c;
        if (c == '@') {
            label += '@';
        }
    }
    return label;
}

// In pieces: Xft gives a text's width in 16 bits, so a text wider than 32767 pixels (a long
// path) would measure as narrow.
double textWidth(const std::string& text) {
    constexpr std::size_t kPiece = 256;
    double width = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + kPiece);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        width += fl_width(text.c_str() + at, static_cast<int>(end - at));
        at = end;
    }
    return width;
}

// What a message box takes besides its text: its margins and its row of buttons, and the window
// manager's title bar.
constexpr int kBoxFrameHeight = 120;

// A message box's text as boxText makes it for the screen the box shows on: FLTK puts the box
// under the pointer, within that screen's work area. What the box leaves out goes to standard
// error whole.
std::string boxShown(std::string_view text) {
    fl_open_display();
    int pointerX = 0, pointerY = 0;
    Fl::get_mouse(pointerX, pointerY);
    int left = 0, top = 0, width = 0, height = 0;
    Fl::screen_work_area(left, top, width, height, pointerX, pointerY);
    fl_font(kFont, FL_NORMAL_SIZE);
    std::string shown = boxText(
        text, kMessageTextWidth, height - kBoxFrameHeight, fl_height(), [](std::string_view line) {
            return static_cast<int>(std::ceil(textWidth(std::string(line))));
        });
    const auto ellipses = [](std::string_view in) {
        std::size_t count = 0;
        for (std::size_t at = in.find("…"); at != std::string_view::npos;
             at = in.find("…", at + 1)) {
            ++count;
        }
        return count;
    };
    if (ellipses(shown) > ellipses(text)) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    return shown;
}

struct LabelPlacement {
    int textLeft, textWidth;
    Fl_Fontsize size;
};

// A label sizes itself to its text. FLTK's sans-serif is wider than the font the form was
// designed with, so a text that would run past the client area (less FLTK's label margin) moves
// left, and only a text wider than the whole area is drawn smaller.
LabelPlacement placeLabel(const std::string& label, int left, Fl_Fontsize size, int clientWidth) {
    const int rightEdge = clientWidth - kLabelMargin;
    for (;; --size) {
        fl_font(kFont, size);
        int width = 0, height = 0;
        fl_measure(label.c_str(), width, height);
        if (width <= rightEdge - kLabelMargin || size <= kSmallestLabelSize) {
            return {std::max(kLabelMargin, std::min(left, rightEdge - width)), width, size};
        }
    }
}

// The application icon for every window shown from now on, message boxes included. FLTK copies
// the images; the pixels are part of the program, so no file is read at run time.
void useApplicationIcon() {
    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    std::vector<const Fl_RGB_Image*> pointers;
    for (const app_icon::Image& image : app_icon::kImages) {
        images.push_back(std::make_unique<Fl_RGB_Image>(image.rgba, image.size, image.size, 4));
        pointers.push_back(images.back().get());
    }
    Fl_Window::default_icons(pointers.data(), static_cast<int>(pointers.size()));
}

// The text, cut at a UTF-8 character and ended with "…" where it is wider than maxWidth in the
// current font.
std::string fittedText(const std::string& text, int maxWidth) {
    if (textWidth(text) <= maxWidth) {
        return text;
    }
    static const std::string kEllipsis = "…";
    std::size_t end = text.size();
    while (end > 0) {
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        std::string shortened = text.substr(0, end);
        while (!shortened.empty() && shortened.back() == ' ') {
            shortened.pop_back();
        }
        if (textWidth(shortened + kEllipsis) <= maxWidth) {
            return shortened + kEllipsis;
        }
    }
    return kEllipsis;
}

// A status label: one centred line whose text is set at run time, shortened to its width, and
// reported when clicked. Measured when drawn, so that no font is loaded before the window is on
// the screen.
class StatusBox final : public Fl_Box {
  public:
    StatusBox(int left, int top, int width, int height) : Fl_Box(left, top, width, height) {
        align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }

    void setText(std::string_view text) {
        text_ = text;
        fitted_ = false;
        // The box draws no background: the window redraws it under the old label.
        redraw_label();
    }

    // The form of the text that the label shows.
    const std::string& shown() {
        fit();
        return shown_;
    }

    void draw() override {
        fit();
        Fl_Box::draw();
    }

    int handle(int event) override {
        switch (event) {
            case FL_PUSH:
                return 1;
            case FL_RELEASE:
                if (Fl::event_inside(this)) {
                    do_callback();
                }
                return 1;
            default:
                return Fl_Box::handle(event);
        }
    }

  private:
    void fit() {
        if (fitted_) {
            return;
        }
        fl_font(labelfont(), labelsize());
        const int width = w() - 2 * kLabelMargin;
        const std::string_view form = fittingForm(
            text_, [&](std::string_view line) { return textWidth(std::string(line)) <= width; });
        shown_ = fittedText(std::string(form), width);
        copy_label(literalLabel(shown_).c_str());
        fitted_ = true;
    }

    std::string text_, shown_;
    bool fitted_ = false;
};

class FltkApplication;
class FltkForm;

// The form's window, which tells the form when it gets the keyboard focus back or is shown.
// The first time is once it has been drawn, so on the screen: FL_SHOW comes before the window is
// mapped.
class FormWindow final : public Fl_Window {
  public:
    FormWindow(FltkForm& form, int left, int top, int width, int height)
        : Fl_Window(left, top, width, height), form_(form) {}
    ~FormWindow() override { Fl::remove_timeout(firstDrawn, this); }
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    int handle(int event) override;
    void draw() override;

  private:
    // After the drawing, from the event loop, so that the event may show a box.
    static void firstDrawn(void* window);

    FltkForm& form_;
    bool drawn_ = false;
};

class FltkForm final : public Form {
  public:
    FltkForm(const FormLayout& layout, FormEvents& events, FltkApplication& application);
    ~FltkForm() override;
    FltkForm(const FltkForm&) = delete;
    FltkForm& operator=(const FltkForm&) = delete;

    bool isChecked(std::size_t control) const override;
    bool isEnabled(std::size_t control) const override { return controls_.at(control)->active(); }
    void setEnabled(std::size_t control, bool enabled) override;
    void setText(std::size_t control, std::string_view text) override;
    std::string shownText(std::size_t control) const override;
    void close() override { window_.hide(); }
    switching::NativeWindow handle() const override {
        return static_cast<Fl_Window*>(const_cast<FormWindow*>(&window_));
    }

    void runInBackground(std::function<void()> work, std::function<void()> done) override;

    Fl_Window& window() { return window_; }
    void activated();
    // Sizes the labels to their texts; before the first drawing, once the window is mapped, since
    // measuring loads the fonts.
    void placeLabels();

  private:
    static void controlCallback(Fl_Widget* widget, void* form) {
        static_cast<FltkForm*>(form)->controlChanged(*widget);
    }
    static void windowCallback(Fl_Widget*, void* form) {
        static_cast<FltkForm*>(form)->closeRequested();
    }
    static void backgroundCheck(void* form) { static_cast<FltkForm*>(form)->finishBackground(); }
    void finishBackground();

    Fl_Widget* createControl(const ControlLayout& control);
    void controlChanged(Fl_Widget& widget);
    void closeRequested();

    const FormLayout& layout_;
    FormEvents& events_;
    FltkApplication& application_;
    FormWindow window_;
    std::vector<Fl_Widget*> controls_;  // by control number; the window owns them
    // The background work's thread, and what runs on the UI thread once it ends. The thread
    // says that it ended through ended_ and wakes the event loop, whose check (backgroundCheck)
    // runs done: Fl::awake's queue of handlers has room for a fixed number only, and a handler
    // that finds it full would be lost, and done with it.
    std::thread background_;
    std::function<void()> done_;
    std::atomic<bool> ended_ = false;
};

class FltkApplication final : public Application {
  public:
    explicit FltkApplication(DesktopWords words) : Application(std::move(words)) {
        fl_message_font(kFont, FL_NORMAL_SIZE);
        fl_close = "OK";
        useApplicationIcon();
        Fl_Window::default_xclass(kDesktopName);
        // Lets a form's background thread wake the event loop (Fl::awake).
        Fl::lock();
    }

    std::unique_ptr<Form> createMainForm(const FormLayout& layout, FormEvents& events) override {
        auto form = std::make_unique<FltkForm>(layout, events, *this);
        mainWindow_ = &form->window();
        return form;
    }

    void run() override {
        if (mainWindow_ != nullptr) {
            mainWindow_->show();
            Fl::run();
        }
    }

    void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
        fl_message_title(std::string(caption).c_str());
        const std::string shown = literalLabel(boxShown(text));
        if (icon == MessageIcon::Error) {
            fl_alert("%s", shown.c_str());
        } else {
            fl_message("%s", shown.c_str());
        }
    }

    // The box's loop runs timeouts only once the box is shown; a display that cannot be opened
    // ends the program before.
    void showNotice(std::string_view text, const std::function<void()>& up) override {
        void* call = const_cast<std::function<void()>*>(&up);
        Fl::add_timeout(0.0, callUp, call);
        showMessage(text, title_, MessageIcon::Error);
        Fl::remove_timeout(callUp, call);
    }

    bool askYesNo(std::string_view text, std::string_view caption, bool yesIsDefault) override {
        fl_message_title(std::string(caption).c_str());
        const std::string shown = literalLabel(boxShown(text));
        // fl_choice: the first button answers Escape and the close button, the second is the
        // default (Enter). With no as the default, yes is put third so that Escape cannot give
        // it.
        const char* yes = words().yes.c_str();
        const char* no = words().no.c_str();
        if (yesIsDefault) {
            return fl_choice("%s", no, yes, nullptr, shown.c_str()) == 1;
        }
        return fl_choice("%s", nullptr, no, yes, shown.c_str()) == 2;
    }

    std::string title() const override { return title_; }

    void showProgramText(std::string_view text, MessageIcon icon) override {
        std::FILE* stream = icon == MessageIcon::Error ? stderr : stdout;
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }

    std::optional<switching::Path> chooseFolder(
        std::string_view title, const std::optional<switching::Path>& start) override {
        Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
        const std::string caption(title);
        chooser.title(caption.c_str());
        if (start) {
            chooser.directory(start->c_str());
        }
        switch (chooser.show()) {
            case 0:
                return switching::Path(chooser.filename());
            case 1:
                return std::nullopt;
            default:
                // FLTK's own words stand in for the system's.
                throw DesktopError(DesktopOperation::ChooseFolder, switching::errnoCode(ENOTSUP),
                                   chooser.errmsg() != nullptr ? chooser.errmsg() : "");
        }
    }

    void forgetMainWindow(const Fl_Window* window) {
        if (mainWindow_ == window) {
            mainWindow_ = nullptr;
        }
    }

  private:
    static void callUp(void* call) { (*static_cast<const std::function<void()>*>(call))(); }

    // The program's name as the desktop shows it, whatever the executable is called: the title
    // of its boxes, as on Windows ("Zmieniacz.exe" gives "Zmieniacz").
    std::string title_ = kDesktopName;
    Fl_Window* mainWindow_ = nullptr;
};

FltkForm::FltkForm(const FormLayout& layout, FormEvents& events, FltkApplication& application)
    : layout_(layout),
      events_(events),
      application_(application),
      window_(*this, layout.left, layout.top, layout.clientWidth, layout.clientHeight),
      controls_(layout.controls.size(), nullptr) {
    window_.copy_label(layout.title.empty() ? kDesktopName : std::string(layout.title).c_str());
    window_.iconlabel(kDesktopName);
    window_.size_range(layout.clientWidth, layout.clientHeight, layout.clientWidth,
                       layout.clientHeight);
    window_.callback(windowCallback, this);

    // FLTK moves the focus in the order the widgets were added.
    std::vector<std::size_t> order(layout.controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto tabRank = [&](std::size_t control) {
        const int tabOrder = layout.controls[control].tabOrder;
        return tabOrder == kNoTabStop ? INT_MAX : tabOrder;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tabRank(a) < tabRank(b); });
    for (const std::size_t control : order) {
        controls_[control] = createControl(layout.controls[control]);
    }
    window_.end();
}

FltkForm::~FltkForm() {
    Fl::remove_check(backgroundCheck, this);
    // The work was told to stop.
    if (background_.joinable()) {
        background_.join();
    }
    application_.forgetMainWindow(&window_);
}

void FltkForm::runInBackground(std::function<void()> work, std::function<void()> done) {
    if (background_.joinable()) {
        throw switching::Failure("runInBackground: one work at a time");
    }
    done_ = std::move(done);
    ended_ = false;
    background_ = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // The work says its own failures through what done finds.
        }
        ended_ = true;
        // Only wakes the loop: no handler is queued, so a full queue loses nothing.
        Fl::awake();
    });
    Fl::add_check(backgroundCheck, this);
}

// Runs on the UI thread between events, also inside a message box's loop.
void FltkForm::finishBackground() {
    if (!ended_.exchange(false)) {
        return;
    }
    background_.join();
    Fl::remove_check(backgroundCheck, this);
    const std::function<void()> finish = std::exchange(done_, nullptr);
    if (finish) {
        application_.guard(finish);
    }
}

Fl_Widget* FltkForm::createControl(const ControlLayout& control) {
    const std::string label = literalLabel(control.text);
    Fl_Widget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Label:
            // As designed until placeLabels.
            widget = new Fl_Box(FL_NO_BOX, control.left - kLabelMargin, control.top,
                                control.width + 2 * kLabelMargin, control.height, nullptr);
            widget->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            widget->labelsize(layout_.fontHeight);
            break;
        case ControlKind::RadioButton:
            widget = new Fl_Round_Button(control.left, control.top, control.width, control.height);
            widget->type(FL_RADIO_BUTTON);
            // Reported when the value changes only, so clicking the checked option does nothing.
            widget->when(FL_WHEN_CHANGED);
            break;
        case ControlKind::PushButton:
            widget = new Fl_Button(control.left, control.top, control.width, control.height);
            break;
        case ControlKind::StatusLabel:
            widget = new StatusBox(control.left, control.top, control.width, control.height);
            break;
    }
    widget->copy_label(label.c_str());
    widget->labelfont(kFont);
    if (control.kind != ControlKind::Label) {
        widget->labelsize(layout_.fontHeight);
        widget->callback(controlCallback, this);
    }
    if (control.kind == ControlKind::StatusLabel) {
        static_cast<StatusBox*>(widget)->setText(control.text);
    }
    if (!control.enabled) {
        widget->deactivate();
    }
    return widget;
}

void FltkForm::placeLabels() {
    for (std::size_t control = 0; control < controls_.size(); ++control) {
        const ControlLayout& layout = layout_.controls[control];
        if (layout.kind != ControlKind::Label) {
            continue;
        }
        Fl_Widget* widget = controls_[control];
        const LabelPlacement placed = placeLabel(literalLabel(layout.text), layout.left,
                                                 layout_.fontHeight, layout_.clientWidth);
        widget->resize(placed.textLeft - kLabelMargin, layout.top,
                       placed.textWidth + 2 * kLabelMargin, layout.height);
        widget->labelsize(placed.size);
    }
}

bool FltkForm::isChecked(std::size_t control) const {
    return layout_.controls[control].kind == ControlKind::RadioButton &&
           static_cast<const Fl_Button*>(controls_.at(control))->value() != 0;
}

void FltkForm::setEnabled(std::size_t control, bool enabled) {
    Fl_Widget* widget = controls_.at(control);
    if (enabled) {
        widget->activate();
    } else {
        widget->deactivate();
    }
}

void FltkForm::setText(std::size_t control, std::string_view text) {
    Fl_Widget* widget = controls_.at(control);
    if (layout_.controls[control].kind == ControlKind::StatusLabel) {
        static_cast<StatusBox*>(widget)->setText(text);
    } else {
        widget->copy_label(literalLabel(text).c_str());
        widget->redraw();
    }
}

std::string FltkForm::shownText(std::size_t control) const {
    if (layout_.controls[control].kind == ControlKind::StatusLabel) {
        return static_cast<StatusBox*>(controls_.at(control))->shown();
    }
    // The label as literalLabel made it.
    std::string text;
    const char* label = controls_.at(control)->label();
    for (const char* at = label != nullptr ? label : ""; *at != '\0'; ++at) {
        text += *at;
        if (at[0] == '@' && at[1] == '@') {
            ++at;
        }
    }
    return text;
}

void FltkForm::activated() {
    application_.dispatchActivated(events_);
}

int FormWindow::handle(int event) {
    const int handled = Fl_Window::handle(event);
    // FL_FOCUS comes when the window gets the keyboard focus back from another window or from
    // a message box (a focus move between its own controls goes to the controls).
    if ((event == FL_FOCUS || event == FL_SHOW) && drawn_) {
        form_.activated();
    }
    return handled;
}

void FormWindow::draw() {
    if (!drawn_) {
        form_.placeLabels();
    }
    Fl_Window::draw();
    if (!drawn_) {
        drawn_ = true;
        Fl::add_timeout(0.0, firstDrawn, this);
    }
}

void FormWindow::firstDrawn(void* window) {
    static_cast<FormWindow*>(window)->form_.activated();
}

void FltkForm::controlChanged(Fl_Widget& widget) {
    const auto found = std::find(controls_.begin(), controls_.end(), &widget);
    // Only the form's own controls carry this callback; anything else is no control to report.
    if (found == controls_.end()) {
        return;
    }
    const auto control = static_cast<std::size_t>(found - controls_.begin());
    if (layout_.controls[control].kind == ControlKind::RadioButton) {
        auto& option = static_cast<Fl_Button&>(widget);
        // Only an option that became checked is reported.
        if (option.value() == 0) {
            return;
        }
        // A mouse press reports the change before FLTK clears the other options on release;
        // the handler must see this one as the only checked option.
        option.setonly();
    }
    application_.dispatch(events_, control);
}

void FltkForm::closeRequested() {
    // Escape does not close the form; the title bar's close button (the window manager) does.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
        return;
    }
    window_.hide();
}

}  // namespace

std::unique_ptr<Application> createApplication(DesktopWords words) {
    return std::make_unique<FltkApplication>(std::move(words));
}

}  // namespace platform
