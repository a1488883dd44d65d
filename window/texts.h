// The window's words, all of them: the completion notice, its failure report, its questions, the
// status row and the list behind it, and its words before its window opens (its help and version,
// wrong usage, a chosen folder without a set). The words it shares with zmien are in texts/.
#pragma once

#include <exception>
#include <string>

#include "platform/ui/ui.h"
#include "switching/folder_state.h"
#include "switching/swap.h"

namespace window {

// The completion notice shown after a swap, and its caption.
inline constexpr std::string_view kNoticeCaption = "Komunikat";
inline constexpr std::string_view kMakers = "twórcy Zmieniacza";
std::string completionNotice();

// The buttons of the window's questions and the words of its failure report, which name paths
// as files shows them.
platform::DesktopWords desktopWords(switching::FileSystem& files);

// A failure of the desktop layer in the window's words, with what to do, without the final period.
std::string desktopFailure(const platform::DesktopError& error);

// The failure report's whole text: the desktop layer's failures as desktopFailure says them,
// everything else as texts::failureReport does.
std::string failureReport(std::exception_ptr failure, switching::FileSystem& files);

// The title of the folder chooser.
inline constexpr std::string_view kChooserTitle =
    "Wskaż katalog symulatora: ten, w którym leży folder textures";

// How the window's user tries again once the host has let go of its files.
inline constexpr std::string_view kRetryAdvice = "naciśnij „Działaj” ponownie";

// The run-time library's text for an I/O error code (2 file not found, 3 invalid name, 4 too
// many open files, 5 access denied, 100..106 for reads).
std::string ioErrorMessage(int code);

// The failure report's text for a swap that was refused or failed.
std::string swapMessage(const switching::SwapResult& result);

// The whole question, "Tak" saying what it does, and, below it, what to mend after a "Nie".
std::string questionText(const switching::Confirmation& confirmation);

// Label5 while the window's first look at the folder runs.
inline constexpr std::string_view kLookingLine = "Sprawdzam katalog…";

// Whether the folder holds no texture set at all: the program was put somewhere else than the
// host's folder.
bool holdsNoSets(const switching::FolderState& state);

// One short row: the active season, the number of problems, or where the program belongs; with
// shorter forms of itself on further lines, each a whole phrase (platform::ControlKind).
// programName is the executable's file name ("Zmieniacz.exe"). folder: the name of a folder
// given on the command line or chosen, which each form ends with before it is given again
// without it; empty for the program's own folder, whose rows say nothing of it.
std::string statusLine(const switching::FolderState& state, std::string_view programName,
                       std::string_view folder = {});

// The whole state for a message box: the active and the parked sets and every problem, as zmien
// stan lists them. named: the folder was given or chosen rather than the program's own.
std::string stateReport(const switching::FolderState& state, std::string_view directory,
                        std::string_view programName, bool named = false);

// The row when the folder cannot be read at all, with a shorter form as statusLine's.
std::string unreadableFolderLine(std::string_view folder = {});

// Before the window opens.

// --pomoc; program is the executable's file name. installed: the program lies apart from the
// host and remembers its folder (Linux), and its text goes to a terminal, in columns; otherwise
// (Windows) a message box in a proportional font shows it, so no column is lined up by spaces
// and no paragraph is broken by hand.
std::string usageText(std::string_view program, bool installed);
// --wersja.
std::string versionText(std::string_view program);
// Wrong usage, ending with where the help is.
std::string unknownOptionText(std::string_view option, std::string_view program);
std::string tooManyFoldersText(std::string_view program);
#ifndef _WIN32
// The notice option without its text (the Linux window's alone).
std::string noticeWithoutTextText(std::string_view program);
#endif
// A chosen folder without a texture set, before the chooser opens again.
std::string noSetChosenText(std::string_view folder);

}  // namespace window
