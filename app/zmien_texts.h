// zmien's words, all of them: its usage and wrong usage, the state of the folder, what a switch
// did, and why it refused. The words it shares with the window are in texts/.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "switching/folder_state.h"
#include "switching/season_date.h"
#include "switching/swap.h"
#include "texts/texts.h"

namespace zmien {

// zmien --pomoc, every line ending with "\n".
std::string_view usageText();
// zmien --wersja.
std::string versionText();
// Wrong usage: what is wrong (one of the texts below), then the short usage.
std::string wrongUsageText(std::string_view error);
// Its first line alone, without the line end: for a window, which has no use for the help.
std::string wrongUsageLine(std::string_view error);

// What is wrong with the arguments, without the final period.
std::string repeatedOptionText(std::string_view option);
std::string missingFolderText();
std::string missingDateText();
std::string invalidDateText(const std::string& date);
std::string unknownOptionText(const std::string& option);
std::string tooManyArgumentsText(const std::string& argument);
std::string unknownCommandText(const std::string& word);
std::string dateOptionsWithoutAutoText();

// What auto found for the date, ending with "\n".
std::string seasonOfDateText(const std::chrono::year_month_day& date,
                             switching::Hemisphere hemisphere, switching::SeasonDays days,
                             const switching::Season& season);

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
// (own) nor the current directory (current, empty when unknown) holds a texture set, nor, for a
// launcher (a host after "--"), the folder of a file its command line names. command is the
// command as an example of --katalog shows it; without the final period.
std::string noSetFolderText(const std::string& own, const std::string& current,
                            std::string_view command, bool launcher = false);

// The launcher's form, "-- PROGRAM ARGS", used wrongly: nothing after "--", or "stan" before it.
std::string noHostText();
std::string stateStartsNoHostText();

// The set the host starts with after a refusal: that of state's active set, or none known
// (state null: no folder was found or it could not be read); without the final period.
std::string hostSeasonText(const switching::FolderState* state);

// Why the host's program did not start: not found (exit code 127, as shells say it), or the
// system's own words for another reason (126); without the final period.
std::string hostNotStartedText(const std::string& program, bool notFound,
                               const std::string& systemText);

// The caption of the window that shows a refusal before the host starts.
inline constexpr std::string_view kNoticeCaption = "Zmieniacz";

// Why nothing (or not everything) was done: a refusal, a failure, or a question zmien does not
// answer for the user; without the final period. chosenBy: who chose the season (auto: the
// date).
std::string refusedText(const switching::SwapResult& result,
                        texts::ChosenBy chosenBy = texts::ChosenBy::Player);

}  // namespace zmien
