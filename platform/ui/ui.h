// The desktop framework as the window sees it: one application, one form built from layout
// data, modal message boxes and the standard failure report.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "switching/file_system.h"

namespace platform {

// StatusLabel: one line of a fixed width whose text the program sets; a click on it is
// reported. The text may give other forms of itself on further lines, the one preferred first:
// the label shows the first that fits whole, else the last, ended with "…" where it is too wide.
enum class ControlKind { Label, RadioButton, PushButton, StatusLabel };

// The text with every line broken at spaces so that none is wider than maxWidth, as width
// measures it, where its words allow; the line ends it has stay. A word, a file or folder name
// among them ("textures_lato (2)" and "textures_<pora roku>" are one word each), is never broken:
// one wider than maxWidth stands on a line of its own, or, with shortenWide, loses its middle to
// "…" so that it fits (a path in a box that must fit the screen). The message boxes show texts
// wrapped so, and the system's own wrap, which also breaks after "!" or "-", finds nothing left
// to break.
std::string wrappedAtSpaces(std::string_view text, int maxWidth,
                            const std::function<int(std::string_view)>& width, bool shortenWide);

// A message box's text, so that the box fits its screen: wrapped as wrappedAtSpaces with
// shortenWide, and where its lines of lineHeight are taller than maxHeight, its middle lines give
// way to one "…" line. Whoever shows it keeps the whole text where it can (standard error).
std::string boxText(std::string_view text, int maxWidth, int maxHeight, int lineHeight,
                    const std::function<int(std::string_view)>& width);

// The form of a status label's text that it shows (see StatusLabel): fits tells whether a line
// fits the label whole.
std::string_view fittingForm(std::string_view text,
                             const std::function<bool(std::string_view)>& fits);

inline constexpr int kNoTabStop = -1;

// Positions and sizes in client pixels at 96 dpi; texts UTF-8.
struct ControlLayout {
    std::string_view name;
    ControlKind kind;
    int left, top, width, height;
    std::string_view text;
    int tabOrder;  // kNoTabStop for labels
    bool enabled;  // at creation
};

struct FormLayout {
    int clientWidth, clientHeight;
    int left, top;  // on the screen, as designed
    std::string_view title;
    std::string_view fontName;
    int fontHeight;  // pixels at 96 dpi
    std::span<const ControlLayout> controls;
};

// What a form reports; control numbers are positions in FormLayout::controls.
class FormEvents {
  public:
    // A push button or a status label was clicked, or a radio button became checked (not
    // clicked again).
    virtual void onClick(std::size_t control) = 0;
    // The form became the active window again (shown, or back from another window or a message
    // box): the world outside may have changed meanwhile. The first time is once the form is on
    // the screen, mapped and drawn, never before.
    virtual void onActivated() = 0;

  protected:
    ~FormEvents() = default;
};

class Form {
  public:
    virtual ~Form() = default;
    virtual bool isChecked(std::size_t control) const = 0;
    virtual bool isEnabled(std::size_t control) const = 0;
    virtual void setEnabled(std::size_t control, bool enabled) = 0;
    // The control's text, UTF-8.
    virtual void setText(std::size_t control, std::string_view text) = 0;
    // What the control shows, UTF-8: of a status label's text, the form it chose.
    virtual std::string shownText(std::size_t control) const = 0;
    // Closing the main form ends the message loop.
    virtual void close() = 0;
    virtual switching::NativeWindow handle() const = 0;
    // Runs work on a thread of its own, then done on the UI thread between events, so that the
    // UI thread never waits for it. One at a time. A form that goes waits for its work to end
    // and drops done; work must see that it is to stop.
    virtual void runInBackground(std::function<void()> work, std::function<void()> done) = 0;
};

enum class MessageIcon { Information, Error };

// What the desktop layer was doing when the system said no; the window words it.
enum class DesktopOperation {
    PrepareControls,
    RegisterWindowClass,
    ReadScreen,
    CreateWindowFont,
    MeasureText,
    CreateMainWindow,
    CreateControl,  // name: the control's
    ChooseFolder,   // the desktop's folder chooser could not be shown
    StartThread,    // the window's background thread could not be started
};

// A failed call of the desktop layer: what was done, to which control, and the system's code and
// words. what() is the system's text for the code.
class DesktopError : public std::exception {
  public:
    // systemText: the system's own words for code, UTF-8, without a final period; empty where
    // the system has none.
    DesktopError(DesktopOperation operation, switching::SystemCode code, std::string systemText,
                 std::string name = {})
        : operation_(operation),
          code_(code),
          systemText_(std::move(systemText)),
          name_(std::move(name)) {}

    const char* what() const noexcept override { return systemText_.c_str(); }

    DesktopOperation operation() const { return operation_; }
    switching::SystemCode code() const { return code_; }
    const std::string& systemText() const { return systemText_; }
    const std::string& name() const { return name_; }

  private:
    DesktopOperation operation_;
    switching::SystemCode code_;
    std::string systemText_;
    std::string name_;
};

// The words the desktop layer shows but does not choose, UTF-8; the front end gives them.
struct DesktopWords {
    std::string yes, no;  // a question's buttons
    // The failure report's whole text for a failure that left an event handler; called with
    // that failure.
    std::function<std::string(std::exception_ptr)> failureReport;
    // The report's text when even failureReport fails.
    std::string unknownFailure;
};

class Application {
  public:
    explicit Application(DesktopWords words) : words_(std::move(words)) {}
    virtual ~Application() = default;
    // The form lives as long as the returned object; events must outlive it.
    virtual std::unique_ptr<Form> createMainForm(const FormLayout& layout, FormEvents& events) = 0;
    // Shows the main form and dispatches input until it closes.
    virtual void run() = 0;
    // Modal, owned by the main form when there is one. Texts UTF-8.
    virtual void showMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // A modal question with a yes and a no button; true for yes. Where the box can be closed
    // without pressing either (Escape, FLTK's close button), that answers no.
    virtual bool askYesNo(std::string_view text, std::string_view caption, bool yesIsDefault) = 0;
    virtual std::string title() const = 0;
    // A modal folder chooser, opening in start when given; empty when cancelled. Throws when no
    // chooser can be shown.
    virtual std::optional<switching::Path> chooseFolder(
        std::string_view title, const std::optional<switching::Path>& start) = 0;
#ifndef _WIN32
    // A message box with OK alone that is the program's only window: the notice zmien shows
    // before the host starts (zmien.exe shows its own message box, so Windows has none). up is
    // called once the box is on the screen, before the wait for OK.
    virtual void showNotice(std::string_view text, const std::function<void()>& up) = 0;
#endif
    // Text for one who started the program by hand (its help, its version, wrong usage), before
    // any window: standard output, or standard error for an error, where a terminal can show it
    // (Linux); a message box where a GUI program has none (Windows).
    virtual void showProgramText(std::string_view text, MessageIcon icon) = 0;

    // The standard failure report: an error box captioned with the title, showing text as it is.
    void reportFailure(std::string_view text);
    // The same for the failure being handled, in the front end's words.
    void reportCurrentFailure() noexcept;
    // Runs event; a failure that leaves it goes to the standard failure report, never to the
    // caller, the OS or the toolkit, and the loop goes on.
    void guard(const std::function<void()>& event) noexcept;
    // One event, guarded.
    void dispatch(FormEvents& events, std::size_t control);
    // The same for the form's activation.
    void dispatchActivated(FormEvents& events);

  protected:
    const DesktopWords& words() const {
        return words_;
    }

  private:
    DesktopWords words_;
};

// The framework's default title: the file name up to its first ".", lower case after the first
// character ("Zmieniacz.exe" gives "Zmieniacz", "SeasonTool.exe" gives "Seasontool").
std::string defaultApplicationTitle(std::string_view executableFileName);

// This build's backend. A failure at its start is reported in words and ends the program.
std::unique_ptr<Application> createApplication(DesktopWords words);

}  // namespace platform
