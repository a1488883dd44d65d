/*
 * Turns a marker value into a parked folder name and maps such a name back to its row in kSeasons.
 */
#include "switching/seasons.h"

#include "switching/season_name.h"

namespace switching {

std::string parkedFolderName(std::string_view value) {
    return std::string(kParkedPrefix) + std::string(value);
}

Path parkedFolderPath(const Path& value) {
    return asciiPath(kParkedPrefix) + value;
}

const Season* seasonOfKey(std::string_view value) {
    // Bound by reference, since callers compare the returned pointers for identity.
    for (const Season& season : kSeasons) {
        if (sameName(season.key, value, true)) {
            return &season;
        }
    }
    return nullptr;
}

const Season* seasonOfFolder(std::string_view name, bool ignoreCase) {
    if (!startsWithName<char>(name, kParkedPrefix, ignoreCase)) {
        return nullptr;
    }
    // "textures_Zima" leaves "Zima", found whatever ignoreCase says; a bare "textures_" leaves an
    // empty key, which matches no row.
    return seasonOfKey(name.substr(kParkedPrefix.size()));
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
