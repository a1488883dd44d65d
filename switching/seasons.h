// The four seasons and the names of the texture folders in the program directory.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "switching/file_system.h"
#include "switching/season_name.h"

namespace switching {

struct Season {
    std::string_view key;      // folder-name suffix and marker value; also the option's name
    std::string_view caption;  // the option's text in the window, UTF-8
};

// In this order: the selection scan, the options on screen and their tab order.
inline constexpr std::array<Season, 4> kSeasons{{
    {"wiosna", "Sceneria wiosenna"},
    {"lato", "Sceneria letnia"},
    {"jesien", "Sceneria jesienna"},
    {"zima", "Sceneria zimowa"},
}};

// A table with one entry for each row of kSeasons, in its order. A table of another length does
// not build, so that a row added to kSeasons cannot leave a table that follows it behind.
template <class T, std::size_t N>
constexpr std::array<T, N> perSeason(const T (&entries)[N]) {
    static_assert(N == kSeasons.size(), "a table that follows kSeasons needs one entry per row");
    return std::to_array(entries);
}

// The row of a season of kSeasons.
constexpr std::size_t rowOf(const Season& season) {
    return static_cast<std::size_t>(&season - kSeasons.data());
}

inline constexpr std::string_view kActiveFolder = "textures";
inline constexpr std::string_view kParkedPrefix = "textures_";
inline constexpr std::string_view kMarkerFile = "!dontremove.txt";

// Whether name is the active set's folder in some spelling ("Textures", "TEXTURES"), on every
// file system: Windows, and a host in a Wine prefix on a Linux disk, take any of them for it.
template <class Char>
constexpr bool isActiveFolderName(std::basic_string_view<Char> name) {
    if (name.size() != kActiveFolder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (foldedCase(name[i]) != Char(kActiveFolder[i])) {
            return false;
        }
    }
    return true;
}
inline bool isActiveFolderName(std::string_view name) {
    return isActiveFolderName<char>(name);
}

// The folder a set lies in while parked, "textures_" and a marker's value (a season's key, or any
// other), relative to the program directory: as UTF-8 text, and as a native name.
std::string parkedFolderName(std::string_view value);
Path parkedFolderPath(const Path& value);

// The row whose key is value in any letter case, as Windows compares names, on every file system:
// sets made on Windows travel to Linux hosts in Wine prefixes, where the host itself finds names
// in any case. Null for none.
const Season* seasonOfKey(std::string_view value);

// The season whose option chooses the set folder named name, UTF-8: "textures_" (compared as the
// file system compares names) and a season's key (as seasonOfKey compares it). Null for none, a
// collision name such as "textures_zima (2)" included.
const Season* seasonOfFolder(std::string_view name, bool ignoreCase);

// Scans the options' checked state in table order. Returns the key of the checked option (the
// later one, were several checked), or an empty view when none is.
std::string_view checkedSeasonKey(const std::array<bool, kSeasons.size()>& checked);

}  // namespace switching
