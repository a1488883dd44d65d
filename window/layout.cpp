#include "window/layout.h"

#include "build_settings.h"
#include "window/texts.h"

namespace window {
namespace {

using platform::ControlKind;
using platform::kNoTabStop;
using switching::kSeasons;

constexpr int kOptionLeft = 8, kOptionWidth = 113, kOptionHeight = 17;
constexpr int kFirstOptionTop = 40, kOptionPitch = 24;
// Label3 and Label4 lie one row apart; the status row below them moves Button1 down by as much.
constexpr int kRowPitch = 16;
constexpr int kButtonTop = 176 + kRowPitch;

// The labels size themselves to their text; these widths are the design-time ones.
const std::string kCredit = "2026 " + std::string(kMakers);

// The option of a season, named by its key; in the tab order after Button1.
constexpr platform::ControlLayout seasonOption(std::size_t row) {
    const int index = static_cast<int>(row);
    return {kSeasons[row].key,
            ControlKind::RadioButton,
            kOptionLeft,
            kFirstOptionTop + kOptionPitch * index,
            kOptionWidth,
            kOptionHeight,
            kSeasons[row].caption,
            index + 1,
            true};
}

// A label, one line of the form's font high, out of the tab order.
constexpr platform::ControlLayout label(std::string_view name, int left, int top, int width,
                                        std::string_view text,
                                        ControlKind kind = ControlKind::Label) {
    return {name, kind, left, top, width, 13, text, kNoTabStop, true};
}

}  // namespace

const std::array<platform::ControlLayout, kControlCount> kControls = [] {
    std::array<platform::ControlLayout, kControlCount> controls{};
    controls[Button1] = {"Button1", ControlKind::PushButton, 0, kButtonTop, 161, 25, "Działaj", 0,
                         false};
    for (std::size_t row = 0; row < kSeasons.size(); ++row) {
        controls[optionOfRow(row)] = seasonOption(row);
    }
    controls[Label1] = label("Label1", 8, 0, 146, "Dravik - zmieniacz pory roku");
    controls[Label2] = label("Label2", 56, 16, 50, "v0.1 alpha");
    controls[Label3] = label("Label3", 38, 141, 83, kCredit);
    controls[Label4] = label("Label4", 18, 157, 124, build_settings::kForumAddress);
    // The folder's state, set by the form once it has looked; the full client width, a row
    // below Label4.
    controls[Label5] =
        label("Label5", 0, 157 + kRowPitch, 161, kLookingLine, ControlKind::StatusLabel);
    return controls;
}();

const platform::FormLayout kMainForm{
    161, kButtonTop + 25, 192, 107, "", "MS Sans Serif", 11, kControls,
};

}  // namespace window
