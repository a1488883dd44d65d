// How the window finds the folder it works in: named on its command line, its own, or chosen.
#pragma once

#include <optional>
#include <vector>

#include "app/program_folder.h"
#include "platform/ui.h"

namespace program_folder {

// How the window finds its folder.
struct WindowStart {
    std::optional<switching::Path> directory;  // empty: end the program
    int exitCode = 0;                          // when directory is empty
    // The folder was named on the command line or chosen, rather than the program's own.
    bool named = false;
};

// The window's folder from its arguments: the one folder named, or its own folder. When asked
// to (an installed program lies apart from the host), a folder of its own that holds no texture
// set is replaced by the one the user chooses; cancelling ends the program. A wrong argument is
// reported in the failure box.
WindowStart windowFolder(platform::Application& application, switching::FileSystem& files,
                         const std::vector<switching::Path>& arguments, bool askWithoutSet);

}  // namespace program_folder
