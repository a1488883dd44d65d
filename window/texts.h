// The window's own texts about the program folder: the status row and the list behind it.
#pragma once

#include <string>
#include <string_view>

#include "switching/folder_state.h"

namespace window {

// Whether the folder holds no texture set at all: the program was put somewhere else than the
// host's folder.
bool holdsNoSets(const switching::FolderState& state);

// One short row: the active season, the number of problems, or where the program belongs.
// programName is the executable's file name ("Zmieniacz.exe").
std::string statusLine(const switching::FolderState& state, std::string_view programName);

// The whole state for a message box: the active and the parked sets and every problem.
std::string stateReport(const switching::FolderState& state, std::string_view directory,
                        std::string_view programName);

// The row and the report when the folder cannot even be listed.
std::string unreadableFolderLine();
std::string unreadableFolderReport(std::string_view directory, std::string_view reason);

}  // namespace window
