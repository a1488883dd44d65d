// The four seasons and the names of the texture folders in the program directory.
#pragma once

#include <array>
#include <string_view>

#include "switching/file_system.h"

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

inline constexpr std::string_view kActiveFolder = "textures";
inline constexpr std::string_view kParkedPrefix = "textures_";
inline constexpr std::string_view kMarkerFile = "!dontremove.txt";

// Where the active set's marker lies, relative to the program directory.
switching::Path activeMarkerPath();

// The row whose key is value, compared as the file system compares names; null for none.
const Season* seasonOfKey(std::string_view value, bool ignoreCase);

// Scans the options' checked state in table order. Returns the key of the checked option (the
// later one, were several checked), or an empty view when none is.
std::string_view checkedSeasonKey(const std::array<bool, kSeasons.size()>& checked);

}  // namespace switching
