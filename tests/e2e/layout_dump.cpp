// Prints the main form's layout as JSON, so that the window tests click where the form resource
// puts the controls instead of repeating their positions.
#include <iostream>
#include <string>
#include <string_view>

#include "window/layout.h"

namespace {

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 0xf];
        } else {
            json += c;  // UTF-8 passes through
        }
    }
    return json + '"';
}

const char* kindName(platform::ControlKind kind) {
    switch (kind) {
        case platform::ControlKind::Label:
            return "Label";
        case platform::ControlKind::RadioButton:
            return "RadioButton";
        case platform::ControlKind::PushButton:
            return "PushButton";
        case platform::ControlKind::StatusLabel:
            return "StatusLabel";
    }
    return "?";
}

}  // namespace

int main() {
    const platform::FormLayout& form = window::kMainForm;
    std::cout << "{\"form\": {\"clientWidth\": " << form.clientWidth
              << ", \"clientHeight\": " << form.clientHeight << ", \"left\": " << form.left
              << ", \"top\": " << form.top << ", \"title\": " << jsonString(form.title)
              << ", \"fontHeight\": " << form.fontHeight << "},\n \"controls\": [";
    const char* separator = "\n  ";
    for (const platform::ControlLayout& control : window::kControls) {
        std::cout << separator << "{\"name\": " << jsonString(control.name) << ", \"kind\": \""
                  << kindName(control.kind) << "\", \"left\": " << control.left
                  << ", \"top\": " << control.top << ", \"width\": " << control.width
                  << ", \"height\": " << control.height
                  << ", \"text\": " << jsonString(control.text)
                  << ", \"tabOrder\": " << control.tabOrder
                  << ", \"enabled\": " << (control.enabled ? "true" : "false") << "}";
        separator = ",\n  ";
    }
    std::cout << "\n]}\n";
    return 0;
}
