// The texture set swap: park the active set under its marker's season, activate the chosen one.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace switching {

// A refusal or a failed rename; its message is for the user, the failure report adds the ".".
class SwapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One rename as the window performs it (with the shell's windows owned by the form).
using RenameFunction =
    std::function<platform::RenameResult(const platform::Path& from, const platform::Path& to)>;

enum class SwapOutcome { Swapped, AlreadyActive };

// Throws SwapError unless the program directory holds the active folder "textures".
void requireActiveFolder(platform::FileSystem& files, const platform::Path& programDirectory);

// Reads the active set's marker and swaps in chosenKey's set. Every path is resolved against
// programDirectory. Throws platform::IoError for the marker and SwapError for refusals and
// failed renames, in which case every set is left under a name that matches its marker, or the
// message says where it lies.
SwapOutcome swapSets(platform::FileSystem& files, const platform::Path& programDirectory,
                     std::string_view chosenKey, const RenameFunction& rename);

// The name the active set is parked under when "textures_<key>" is taken: " (2)", " (3)", ...
platform::Path collisionName(const platform::Path& name, unsigned number);

}  // namespace switching
