// The FLTK program start to mapped is compared with: a window with the main form's controls,
// built with FLTK alone, that reads nothing.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>

#include "window/layout.h"

// Lays out an FLTK window from the rectangles and texts in window::kMainForm, one widget per
// control, and runs the event loop until it is closed. No widget gets a callback, so a click
// changes only the widget itself.
int main(int argc, char** argv) {
    const platform::FormLayout& form = window::kMainForm;
    // Constructing the window opens it as the current group: widgets made with new before end()
    // become its children, and it deletes them.
    Fl_Window window(form.left, form.top, form.clientWidth, form.clientHeight, "Zmieniacz");
    for (const platform::ControlLayout& control : form.controls) {
        Fl_Widget* widget = nullptr;
        switch (control.kind) {
            case platform::ControlKind::RadioButton:
                widget =
                    new Fl_Round_Button(control.left, control.top, control.width, control.height);
                widget->type(FL_RADIO_BUTTON);
                break;
            case platform::ControlKind::PushButton:
                widget = new Fl_Button(control.left, control.top, control.width, control.height);
                break;
            case platform::ControlKind::Label:
            case platform::ControlKind::StatusLabel:
                widget = new Fl_Box(control.left, control.top, control.width, control.height);
                break;
        }
        // The temporary string is gone after this statement, so the widget must copy the text;
        // label() would keep a dangling pointer.
        widget->copy_label(std::string(control.text).c_str());
        widget->labelsize(form.fontHeight);
    }
    window.end();
    window.show(argc, argv);
    return Fl::run();
}
