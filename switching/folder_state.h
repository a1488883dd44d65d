// What lies in a program directory: the active set, the parked sets and what is wrong with them.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace switching {

struct SetState {
    std::string folder;  // the folder's name in the program directory, UTF-8
    // What its marker says, UTF-8: a season key, another value in „”, or why there is none.
    std::string season;
};

struct FolderState {
    bool hasActive = false;
    SetState active;               // when hasActive
    std::vector<SetState> parked;  // the "textures_*" folders, by name
    // Every problem found, one Polish sentence each, without a final ".": no active set; a marker
    // missing, unreadable or naming no season; a parked folder whose name is not its marker's
    // season; more than one folder for one season.
    std::vector<std::string> problems;
};

// Reads every set's marker; renames and writes nothing. Names are compared as the file system
// compares them. Throws platform::IoError when the directory cannot be listed.
FolderState inspectFolder(platform::FileSystem& files, const platform::Path& programDirectory);

}  // namespace switching
