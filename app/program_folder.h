// The folder a program works in: the one named on its command line, or the one that holds it.
// zmien's --katalog and the window's argument are resolved here, the same way.
#pragma once

#include <optional>
#include <vector>

#include "platform/files/files.h"

namespace program_folder {

// The named folder made full against the current directory, or without a name the folder of
// the running executable; ending with the separator, as the core expects a program directory.
// Throws switching::FileError (FileOperation::ResolveFolder) when the named folder is missing,
// not a folder (FileCondition::NotAFolder) or cannot be opened.
switching::Path resolve(switching::FileSystem& files, const std::optional<switching::Path>& named);

// Whether the folder holds a texture set: a "textures" or a "textures_*" folder.
bool holdsTextureSet(switching::FileSystem& files, const switching::Path& directory);

// Where a program started without a folder works: its own folder when that holds a texture set
// (it lies in the host's folder, as on Windows), else the folder of the first of hostCommand's
// words (a launcher's command line: the host's program and its arguments) that names an existing
// file, not a folder, in a folder that holds a set (the host behind "wine" or "proton"), else the
// current directory when that holds one (an installed program run in the host's folder).
struct UnnamedFolder {
    std::optional<switching::Path> directory{};  // the first that holds a set; empty for neither
    // Both ending with the separator; current is empty when it could not be resolved.
    switching::Path own{}, current{};
};
UnnamedFolder folderHoldingASet(switching::FileSystem& files,
                                const std::vector<switching::Path>& hostCommand = {});

}  // namespace program_folder
