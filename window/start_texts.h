// The window's words before its window opens: its help and version, wrong usage, and a chosen
// folder without a set (the chooser's title is with the window's words).
#pragma once

#include <string>
#include <string_view>

namespace window {

// --pomoc; program is the executable's file name. installed: the program lies apart from the
// host and remembers its folder (Linux).
std::string usageText(std::string_view program, bool installed);
// --wersja.
std::string versionText(std::string_view program);
// Wrong usage, ending with where the help is.
std::string unknownOptionText(std::string_view option, std::string_view program);
std::string tooManyFoldersText(std::string_view program);
// A chosen folder without a texture set, before the chooser opens again.
std::string noSetChosenText(std::string_view folder);

}  // namespace window
