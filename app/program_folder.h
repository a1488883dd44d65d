// The folder a program works in: the one named on its command line, or the one that holds it.
// zmien's --katalog and the window's argument are resolved here, the same way.
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"

namespace program_folder {

// A named folder the program cannot work in; the message says which and why, in Polish.
class FolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The named folder made full against the current directory, or without a name the folder of
// the running executable; ending with the separator, as the core expects a program directory.
// Throws FolderError when the named folder is missing, not a folder or cannot be opened.
platform::Path resolve(platform::FileSystem& files, const std::optional<platform::Path>& named);

// Whether the folder holds a texture set: a "textures" or a "textures_*" folder.
bool holdsTextureSet(platform::FileSystem& files, const platform::Path& directory);

// How the window finds its folder.
struct WindowStart {
    std::optional<platform::Path> directory;  // empty: end the program
    int exitCode = 0;                         // when directory is empty
};

// The window's folder from its arguments: the one folder named, or its own folder. When asked
// to (an installed program lies apart from the host), a folder of its own that holds no texture
// set is replaced by the one the user chooses; cancelling ends the program. A wrong argument is
// reported in the failure box.
WindowStart windowFolder(platform::Application& application, platform::FileSystem& files,
                         const std::vector<platform::Path>& arguments, bool askWithoutSet);

}  // namespace program_folder
