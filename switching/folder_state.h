// What lies in a program directory: the active set, the parked sets and what is wrong with them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "switching/file_system.h"
#include "switching/marker.h"

namespace switching {

struct SetState {
    std::string folder{};  // the folder's name in the program directory, UTF-8
    MarkerReading marker{};
};

// One thing wrong in the program directory. Names and values are UTF-8, as messages show them.
struct StateProblem {
    enum class Kind {
        NoActiveSet,          // no "textures" in any spelling
        ActiveIsNotAFolder,   // folder, brokenLink: the item called "textures", as spelled
        SetIsNotAFolder,      // folder, brokenLink: an item that is no folder at a set's name,
                              // "textures_<key>" or a numbered "textures_<key> (n)"
        MarkerMissing,        // folder
        MarkerUnreadable,     // folder, marker, error
        UnusableMarkerValue,  // folder, marker, value
        UnknownSeason,        // folder, marker, value: a usable value that is no season
        WrongFolderName,      // folder, season (its marker's key), expected: the folder it
                              // would be chosen from; folders: those that already hold that
                              // season's set, so that a rename to expected is no way out
        SeveralFolders,       // season, folders: every folder that holds that season's set
                              // (the active set by its marker, a parked folder by its name
                              // where its marker names that season or none)
        Unreachable,          // folder: a "textures..." folder no option chooses; season and
                              // expected when its marker names one
        SetInUse,             // folder, holders: programs hold the set, so no switch renames it
        LinkedSet,            // folder: a set that is a link this system's rename would not
                              // move (see FileSystem::renameMovesLinkTarget); a switch that
                              // would rename it refuses
        NamesDifferInCase,    // folders: set folders whose names differ in letter case only,
                              // by name ("Textures" and "textures" too); a switch that would
                              // rename one of them refuses
    };
    Kind kind{};
    std::string folder{};
    std::string marker{};  // the marker's path in the program directory
    std::string value{};
    std::string season{};
    std::string expected{};
    std::vector<std::string> folders{};
    std::optional<FileError> error{};
    bool brokenLink = false;  // a link to nothing rather than a file
    // The key of the season the folder's name gives ("textures_lato", "textures_lato (2)"), where
    // it gives one: what its marker should say.
    std::string folderSeason{};
    std::vector<Holder> holders{};  // SetInUse; their folders are not filled in
};

struct FolderState {
    // Another swap held the folder longer than the look waited: nothing else is filled in,
    // since the folders were moving.
    bool switchRunning = false;
    bool hasActive = false;
    SetState active;  // when hasActive; of several spellings, "textures" itself if it is one
    // The "textures_*" folders by name, then those no option reaches, then the active set's
    // other spellings.
    std::vector<SetState> parked;
    std::vector<StateProblem> problems;
};

// How long a look at the folder waits for a running swap.
inline constexpr std::chrono::milliseconds kStatePatience{1000};

// Reads every set's marker under the folder's lock, so that a running swap cannot make whole
// sets look broken; renames and writes nothing. The active set is "textures" in any spelling
// (see isActiveFolderName), the parked sets' "textures_" is compared as the file system compares
// names, season keys as Windows does (see seasonOfKey), so that "textures_zima" and
// "textures_Zima" side by side on Linux are two sets of one season. Throws FileError when the
// directory cannot be locked or listed.
FolderState inspectFolder(FileSystem& files, const Path& programDirectory,
                          std::chrono::milliseconds patience = kStatePatience);

// Returns once no swap holds the folder, or once stop() says so, without ever holding it: the
// look's lock is tried and let go. For a thread that may wait; the window's UI thread never does.
void waitWhileASwapRuns(FileSystem& files, const Path& programDirectory,
                        const std::function<bool()>& stop);

// The seasons that have a set in the directory: a "textures_<key>" folder (the key in any letter
// case, see seasonOfFolder), or the active set whose marker names the season.
std::vector<const Season*> seasonsWithASet(const FolderState& state, bool ignoreCase);

}  // namespace switching
