// zmien's words for the switching core's data: the state of the folder, what a switch did, and
// why it refused.
#pragma once

#include <string>
#include <string_view>

#include "switching/folder_state.h"
#include "switching/swap.h"

namespace zmien {

// What a console opened for zmien alone says before it closes, so that the output can be read.
inline constexpr std::string_view kPressEnter = "Naciśnij Enter, aby zamknąć okno.";

// Why zmien did nothing when the system's libraries could not be kept to System32, as a sentence.
std::string librarySearchFailedText();

// The state listing, every line ending with "\n".
std::string stateText(const std::string& directory, const switching::FolderState& state);

// What a switch to key did, every line ending with "\n"; the Swapped, Activated and
// AlreadyActive outcomes.
std::string switchedText(const switching::SwapResult& result, std::string_view key);

// Why zmien, started without --katalog, found no folder to work in: neither its own folder
// (own) nor the current directory (current, empty when unknown) holds a texture set. command is
// the command as an example of --katalog shows it; without the final period.
std::string noSetFolderText(const std::string& own, const std::string& current,
                            std::string_view command);

// Why nothing (or not everything) was done: a refusal, a failure, or a question zmien does not
// answer for the user; without the final period.
std::string refusedText(const switching::SwapResult& result);

}  // namespace zmien
