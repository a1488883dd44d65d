// The texture set swap: park the active set under its marker's season, activate the chosen one.
// Every outcome, question, refusal and failure is data; the front ends put it into words.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "switching/file_system.h"
#include "switching/marker.h"

namespace switching {

// One rename as the caller performs it (the window with the shell's windows owned by the form).
using RenameFunction = std::function<RenameResult(const Path& from, const Path& to)>;

// What the swap asks before a step the user may not expect. Names and values are UTF-8, as
// messages show them.
struct Confirmation {
    enum class Question {
        // There is no "textures": make the chosen set (folder) the active one? "Tak" is the
        // default.
        ActivateWithoutActiveSet,
        // The chosen set's marker (chosenMarker) does not name its folder's season: the next
        // switch would park it under a wrong name, or could not park it. "Nie" is the default.
        ActivateMismatchedSet,
        // The active set's marker names no season (value): park it in folder all the same? It
        // could not be chosen again. "Nie" is the default.
        ParkUnderUnknownSeason,
        // The active set's folder (taken) already exists: park it in folder, a collision name
        // that no option chooses? "Nie" is the default.
        ParkUnderCollisionName,
    };
    Question question{};
    bool yesIsDefault = false;
    std::string directory{};  // the program directory
    std::string folder{};     // the folder the question is about, see above
    std::string taken{};      // ParkUnderCollisionName
    std::string active{};     // ParkUnderCollisionName: the active set's folder, as spelled
    std::string marker{};     // ActivateMismatchedSet, ParkUnderUnknownSeason: the marker's path
    std::string value{};      // ParkUnderUnknownSeason: the active marker's value
    MarkerReading chosenMarker{};  // ActivateMismatchedSet
    std::string chosenKey{};       // the season that was chosen
};

// The user's answer: true goes on.
using ConfirmFunction = std::function<bool(const Confirmation& confirmation)>;

// Why a swap renamed nothing before it began.
struct Refusal {
    enum class Kind {
        AnotherSwapRunning,   // directory
        LookNotEnding,        // directory: a look at the folder held it for all of looksPatience
        LockFailed,           // directory, error; folder: the item its path names
        PathTooLong,          // directory, folder (the name), its path's length, longest;
                              // marker: the one whose value gave the name, if one did
        NoActiveSet,          // directory, folder: the chosen folder, missing as well
        ActiveIsNotAFolder,   // directory, folder, brokenLink: "textures" (folder: as spelled)
                              // is an item in the way
        SetIsNotAFolder,      // directory, folder, brokenLink: an item in the way at a set's name
        ChosenMissing,        // folder: the chosen season's folder
        LinkedSet,            // folder: a set to rename is a link that renaming would not move
                              // (see FileSystem::renameMovesLinkTarget)
        NamesDifferInCase,    // folder, folders: a set to rename, or the active set, has more
                              // than one folder whose names differ in letter case only
        UnreadableMarker,     // marker (relative to the directory), error
        UnusableMarkerValue,  // marker, value
        SetInUse,             // folders, holders: programs hold the sets to be renamed
    };
    Kind kind{};
    std::string directory{};
    std::string folder{};
    std::string marker{};
    std::string value{};
    bool brokenLink = false;  // the item in the way is a link to nothing, not a file
    std::size_t directoryLength = 0, pathLength = 0, longest = 0;
    std::optional<FileError> error{};
    // SetInUse: the held sets' folders; NamesDifferInCase: every spelling, by name.
    std::vector<std::string> folders{};
    std::vector<Holder> holders{};  // SetInUse: each one's folders index those above
};

// How one rename went wrong, as found on disk afterwards.
struct RenameFailure {
    enum class Kind {
        Refused,             // the system said no (result)
        NotMoved,            // reported done, yet the folder still lies at its old name
        MovedElsewhere,      // reported done, yet the folder lies under no name it could have
        RenamedByShell,      // the shell gave it another name (shellName); it was moved back
        ShellNameNotUndone,  // the same, and moving it back failed (undo; done: it did not move)
    };
    Kind kind = Kind::Refused;
    std::string fromName{}, toName{};  // in the program directory
    RenameResult result{};
    std::string shellName{};
    RenameResult undo{};
    // Set when the folder lies under neither name: its full path, or empty when unknown.
    std::optional<std::string> strandedAt{};
    // The full path it should be renamed back to by hand, and that path's last name.
    std::string rightPath{}, rightName{};

    bool inUse() const {
        return kind == Kind::Refused && result.status == RenameResult::Status::InUse;
    }
};

// A rename of the swap failed; the sets lie as the fields say.
struct SwapFailure {
    enum class Step {
        Park,                      // nothing changed, unless failure.strandedAt
        Activate,                  // restored, or restore says why not
        ActivateWithoutActiveSet,  // nothing changed, unless failure.strandedAt
    };
    Step step{};
    std::string directory{};
    RenameFailure failure{};
    // Activate: the roll-back that failed; empty when the former set lies at its name again.
    std::optional<RenameFailure> restore{};
    std::string parkedPath{},
        activePath{};  // Activate: where the former set lies, where it belongs
};

struct SwapResult {
    enum class Outcome {
        Swapped,        // the active set parked, the chosen one active
        AlreadyActive,  // the chosen season was active: nothing renamed
        Activated,      // there was no active set: the chosen one made active
        Declined,       // a question was answered "Nie": nothing renamed
        Refused,        // nothing renamed (refusal)
        Failed,         // a rename failed (failure)
    };
    Outcome outcome = Outcome::Refused;
    // Names in the program directory as spelled on disk, empty where nothing moved.
    std::string parkedFrom{};  // the folder the former active set lay in ("Textures")
    std::string parkedAs{};    // the folder the former active set now lies in
    std::string activated{};   // the folder that was renamed to "textures"
    std::optional<Confirmation> declined{};
    std::optional<Refusal> refusal{};
    std::optional<SwapFailure> failure{};
};

// How long a swap waits for looks at the folder that began before it. A look reads a few small
// files, so only a stopped program holds the folder that long.
inline constexpr std::chrono::milliseconds kLooksPatience{5000};

struct SwapRequest {
    Path programDirectory{};  // ends with the separator
    std::string chosenKey{};
    RenameFunction rename{};
    // With no one to ask, nothing is renamed that needs asking.
    ConfirmFunction confirm{};
    std::chrono::milliseconds looksPatience = kLooksPatience;
};

// Locks the program directory against a second swap and waits for the looks at it to end, then
// swaps in the chosen season's set, or
// makes it active when there is no active set. Every path is resolved against the program
// directory. Afterwards every set lies under a name that matches its marker, or the failure
// says where it lies.
SwapResult switchSeason(FileSystem& files, const SwapRequest& request);

// The name the active set is parked under when "textures_<key>" is taken: " (2)", " (3)", ...
Path collisionName(const Path& name, unsigned number);

}  // namespace switching
