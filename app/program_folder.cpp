#include "app/program_folder.h"

#include <cerrno>

#include "switching/season_name.h"
#include "switching/seasons.h"

namespace program_folder {

switching::Path resolve(switching::FileSystem& files, const std::optional<switching::Path>& named) {
    if (!named) {
        return switching::directoryOf(files.executablePath());
    }
    switching::Path directory = platform::absolutePath(*named);
    if (!files.isDirectory(directory)) {
        const switching::SystemCode why =
            files.exists(directory) ? switching::ownCode(switching::FileCondition::NotAFolder)
                                    : switching::errnoCode(ENOENT);
        throw switching::FileError(switching::FileOperation::ResolveFolder, directory, why, {});
    }
    if (directory.back() != switching::kSeparator) {
        directory += switching::kSeparator;
    }
    return directory;
}

bool holdsTextureSet(switching::FileSystem& files, const switching::Path& directory) {
    std::vector<switching::Path> names;
    try {
        names = files.listFolder(directory);
    } catch (const switching::FileError&) {
        // A folder that cannot be read holds nothing the program could switch.
        return false;
    }
    // Named as the state finder names them: "TEXTURES" is the active set on every file system.
    const bool ignoreCase = files.namesIgnoreCase();
    const switching::Path parked = switching::asciiPath(switching::kParkedPrefix);
    for (const switching::Path& name : names) {
        const bool named = switching::isActiveFolderName<switching::PathChar>(name) ||
                           switching::startsWithName<switching::PathChar>(name, parked, ignoreCase);
        if (named && files.isDirectory(directory + name)) {
            return true;
        }
    }
    return false;
}

}  // namespace program_folder
