#include "window/layout.h"

#include "build_settings.h"
#include "window/texts.h"

namespace window {
namespace {

using platform::ControlKind;
using platform::kNoTabStop;
using switching::kSeasons;

constexpr int kOptionLeft = 8, kOptionWidth = 113, kOptionHeight = 17;
// Label3 and Label4 lie one row apart; the status row below them moves Button1 down by as much.
constexpr int kRowPitch = 16;
constexpr int kButtonTop = 176 + kRowPitch;

// The labels size themselves to their text; these widths are the design-time ones.
const std::string kCredit = "2026 " + std::string(kMakers);

}  // namespace

const std::array<platform::ControlLayout, kControlCount> kControls{{
    {"Button1", ControlKind::PushButton, 0, kButtonTop, 161, 25, "Działaj", 0, false},
    {"wiosna", ControlKind::RadioButton, kOptionLeft, 40, kOptionWidth, kOptionHeight,
     kSeasons[0].caption, 1, true},
    {"lato", ControlKind::RadioButton, kOptionLeft, 64, kOptionWidth, kOptionHeight,
     kSeasons[1].caption, 2, true},
    {"jesien", ControlKind::RadioButton, kOptionLeft, 88, kOptionWidth, kOptionHeight,
     kSeasons[2].caption, 3, true},
    {"zima", ControlKind::RadioButton, kOptionLeft, 112, kOptionWidth, kOptionHeight,
     kSeasons[3].caption, 4, true},
    {"Label1", ControlKind::Label, 8, 0, 146, 13, "Dravik - zmieniacz pory roku", kNoTabStop, true},
    {"Label2", ControlKind::Label, 56, 16, 50, 13, "v0.1 alpha", kNoTabStop, true},
    {"Label3", ControlKind::Label, 38, 141, 83, 13, kCredit, kNoTabStop, true},
    {"Label4", ControlKind::Label, 18, 157, 124, 13, build_settings::kForumAddress, kNoTabStop,
     true},
    // The folder's state, set by the form; the full client width, a row below Label4.
    {"Label5", ControlKind::StatusLabel, 0, 157 + kRowPitch, 161, 13, "", kNoTabStop, true},
}};

const platform::FormLayout kMainForm{
    161, kButtonTop + 25, 192, 107, "", "MS Sans Serif", 11, kControls,
};

}  // namespace window
