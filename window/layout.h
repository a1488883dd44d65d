// The main window's form resource: window properties and controls, read by every backend.
#pragma once

#include <array>
#include <cstddef>

#include "platform/ui/ui.h"
#include "switching/seasons.h"

namespace window {

// Control numbers, in declaration order.
enum Control : std::size_t {
    Button1,
    wiosna,
    lato,
    jesien,
    zima,
    Label1,
    Label2,
    Label3,
    Label4,
    Label5,
    kControlCount
};

// The options are the season table's rows, in its order, each named by its row's key.
static_assert(Label1 - wiosna == switching::kSeasons.size(), "one option per season");
static_assert(switching::kSeasons[wiosna - wiosna].key == "wiosna" &&
                  switching::kSeasons[lato - wiosna].key == "lato" &&
                  switching::kSeasons[jesien - wiosna].key == "jesien" &&
                  switching::kSeasons[zima - wiosna].key == "zima",
              "the options follow the season table");

// The option of season table row `row`.
constexpr std::size_t optionOfRow(std::size_t row) {
    return wiosna + row;
}

extern const std::array<platform::ControlLayout, kControlCount> kControls;
extern const platform::FormLayout kMainForm;

}  // namespace window
