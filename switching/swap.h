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

// One rename as the caller performs it (the window with the shell's windows owned by the form).
using RenameFunction =
    std::function<platform::RenameResult(const platform::Path& from, const platform::Path& to)>;

// What the swap asks before a step the user may not expect.
enum class Question {
    // There is no "textures": make the chosen set the active one? "Tak" is the default.
    ActivateWithoutActiveSet,
    // The marker names no season of the table: park the set under that name all the same? "Nie"
    // is the default, since the set could not be chosen again.
    ParkUnderUnknownSeason,
};

struct Confirmation {
    Question question;
    std::string text;  // UTF-8, the whole question
    bool yesIsDefault;
};

// The user's answer: true goes on.
using ConfirmFunction = std::function<bool(const Confirmation& confirmation)>;

enum class SwapOutcome {
    Swapped,        // the active set parked, the chosen one active
    AlreadyActive,  // the chosen season was active: nothing renamed
    Activated,      // there was no active set: the chosen one made active
    Declined,       // a question was answered "Nie": nothing renamed
};

struct SwapResult {
    SwapOutcome outcome = SwapOutcome::Declined;
    // Names in the program directory, empty where nothing moved.
    platform::Path parkedAs;   // the folder the former active set now lies in
    platform::Path activated;  // the folder that was renamed to "textures"
};

struct SwapRequest {
    platform::Path programDirectory;  // ends with the separator
    std::string chosenKey;
    RenameFunction rename;
    ConfirmFunction confirm;
    // How the user tries again once the host has let go of its files, e.g. "naciśnij
    // „Działaj” ponownie".
    std::string retryAdvice;
};

// Locks the program directory against a second swap, then swaps in the chosen season's set, or
// makes it active when there is no active set. Every path is resolved against the program
// directory. Throws platform::IoError for the marker and SwapError for refusals and failed
// renames; after either every set lies under a name that matches its marker, or the message says
// where it lies.
SwapResult switchSeason(platform::FileSystem& files, const SwapRequest& request);

// The name the active set is parked under when "textures_<key>" is taken: " (2)", " (3)", ...
platform::Path collisionName(const platform::Path& name, unsigned number);

}  // namespace switching
