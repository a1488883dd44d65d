#include "switching/season_name.h"

namespace switching {

std::string printableValue(std::string_view value) {
    std::string shown(value);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return shown;
}

}  // namespace switching
