#include "switching/seasons.h"

namespace switching {

platform::Path activeMarkerPath() {
    platform::Path path = platform::asciiPath(kActiveFolder);
    path += platform::kSeparator;
    path += platform::asciiPath(kMarkerFile);
    return path;
}

std::string_view checkedSeasonKey(const std::array<bool, kSeasons.size()>& checked) {
    std::string_view key;
    for (std::size_t row = 0; row < kSeasons.size(); ++row) {
        if (checked[row]) {
            key = kSeasons[row].key;
        }
    }
    return key;
}

}  // namespace switching
