// The window's words for the switching core's data: its failure report, its questions, the
// status row and the list behind it.
#pragma once

#include <string>
#include <system_error>

#include "switching/folder_state.h"
#include "switching/swap.h"

namespace window {

// How the window's user tries again once the host has let go of its files.
inline constexpr std::string_view kRetryAdvice = "naciśnij „Działaj” ponownie";

// The run-time library's text for an I/O error code (2 file not found, 3 invalid name, 4 too
// many open files, 5 access denied, 100..106 for reads).
std::string ioErrorMessage(int code);

// The failure report's text for a swap that was refused or failed.
std::string swapMessage(const switching::SwapResult& result);

// The whole question, ending with what "Tak" does.
std::string questionText(const switching::Confirmation& confirmation);

// Whether the folder holds no texture set at all: the program was put somewhere else than the
// host's folder.
bool holdsNoSets(const switching::FolderState& state);

// One short row: the active season, the number of problems, or where the program belongs.
// programName is the executable's file name ("Zmieniacz.exe").
std::string statusLine(const switching::FolderState& state, std::string_view programName);

// The whole state for a message box: the active and the parked sets and every problem, as zmien
// stan lists them.
std::string stateReport(const switching::FolderState& state, std::string_view directory,
                        std::string_view programName);

// The row and the report when the folder cannot be read at all.
std::string unreadableFolderLine();
std::string unreadableFolderReport(std::string_view directory, std::string_view reason);

}  // namespace window
