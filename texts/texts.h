// The Polish words for the switching core's and the platform's data, shared by the window's and
// zmien's text modules. Every sentence comes without its final period; sentence() adds it.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "switching/folder_state.h"
#include "switching/seasons.h"
#include "switching/swap.h"

namespace texts {

// The active set's folder, as the sentences name it.
inline const std::string kActive(switching::kActiveFolder);

// The seasons as a player reads and writes them, in the order of the season table.
inline constexpr auto kSeasonWords =
    switching::perSeason<std::string_view>({"wiosna", "lato", "jesień", "zima"});

constexpr std::string_view seasonWord(const switching::Season& season) {
    return kSeasonWords[switching::rowOf(season)];
}

// Whether a text names every season by its word: a usage text that leaves one out does not build.
constexpr bool namesEverySeason(std::string_view text) {
    for (const std::string_view word : kSeasonWords) {
        if (text.find(word) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// What to do after a failure of the system's own.
inline constexpr std::string_view kStartAgain =
    "Uruchom program ponownie; jeśli to się powtórzy, napisz o tym na forum symulatora, podając "
    "ten komunikat";

// What a front end says of a failure it knows nothing about.
inline constexpr std::string_view kUnknownFailure = "Nieznany błąd";

// The title of the shell's progress window while a folder is renamed.
inline constexpr std::string_view kProgressTitle = "Trwa zmiana nazwy folderu...";

// The text with its final period: "." appended unless it is empty or ends with ".", "?" or "!".
std::string sentence(std::string_view text);

std::string quoted(std::string_view text);

// The count with the noun's form Polish wants after it: counted(1, "problem", "problemy",
// "problemów") is "1 problem", 3 gives "3 problemy", 5 and 12 "problemów", 22 "problemy".
std::string counted(std::size_t count, std::string_view one, std::string_view few,
                    std::string_view many);

// "„wiosna”, „lato”, „jesien”, „zima”": the keys as a marker's line has them, quoted.
std::string seasonValues();
// The season of a key as a sentence names it, "jesień" for "jesien"; another value as it is.
std::string seasonWordOf(std::string_view key);

// What a set's marker says, for a listing: the key, another value in „”, or why there is none.
std::string markerReading(const switching::MarkerReading& reading);

// The active and the parked sets with what their markers say, every line ending with "\n", as
// both front ends list the state: "Aktywny zestaw (pora roku z pliku !dontremove.txt):", its
// line ("  textures: zima", or "  brak"), "Odłożone zestawy:" and a line for each.
std::string setsListing(const switching::FolderState& state);

// The system's words for a code, or the code itself where the system has no words for it;
// empty for a code of no system.
std::string systemWords(const switching::SystemCode& code, const std::string& systemText);
// The same after ": ", the cause a message gives; empty where there are no words.
std::string becauseOf(const switching::SystemCode& code, const std::string& systemText);
// A failure of the system's own, which leaves the player nothing to mend but another start:
// what failed, its cause and kStartAgain.
std::string systemFailed(std::string_view what, const switching::SystemCode& code,
                         const std::string& systemText);

// A failed call to the system with the system's words, naming what was done to which item.
// name: the item as the message should name it (relative to the program directory, or as the
// user gave it).
std::string fileError(const switching::FileError& error, std::string_view name = {});
// A failure at the host's folder (locking it, reading it) names that folder as shown, but a lock
// file's own failure names the lock file (errorPath: the failure's path as shown), which the
// player may have to remove.
std::string folderFailure(const switching::FileError& error, std::string_view directory,
                          std::string_view errorPath);

// The whole text, final period included, of a failure that reached a front end's last handler:
// a FileError in its operation's words, naming its path as files shows it; another exception by
// its own message; anything else as kUnknownFailure.
std::string failureReport(std::exception_ptr failure, switching::FileSystem& files);

// What to do about a marker that could not be read: its contents are unknown, so rewriting its
// line comes last, not first. folderSeason: the season the marker should name, or empty.
std::string readFailureStep(const switching::FileError& error, const std::string& marker,
                            const std::string& folderSeason);

// A problem that the state finder reports, with what to do about it.
std::string problem(const switching::StateProblem& problem);

// The programs that hold a set, each with its process id: "symulator.exe (PID 4242)",
// "symulator.exe (PID 4242) i bash (PID 17)".
std::string holdersList(const std::vector<switching::Holder>& holders);

// A switch refused while programs hold the sets it would move, with the step: close them, and
// retryAdvice ("spróbuj ponownie", "naciśnij „Działaj” ponownie").
std::string setInUse(const switching::Refusal& refusal, std::string_view retryAdvice);

// Who chose the season of a switch: the player, or the date (zmien auto). A refusal for a
// missing set asks the player for another season only where the player chose it.
enum class ChosenBy { Player, Date };

// A refusal, with marker failures in the system's words (markerFailure overrides that).
std::string refusal(const switching::Refusal& refusal, std::string_view markerFailure = {},
                    ChosenBy chosenBy = ChosenBy::Player);

// A failed rename, what was put back and what the user has to do; retryAdvice says how to try
// again once the cause is gone ("naciśnij „Działaj” ponownie").
std::string failure(const switching::SwapFailure& failure, std::string_view retryAdvice);

// What a question is about, as a statement (the window asks it, zmien refuses with it).
std::string concern(const switching::Confirmation& confirmation);

// What to mend so that the question does not come again: the marker's line, or the folders to
// look at; empty where answering it is the way back (no active set).
std::string questionStep(const switching::Confirmation& confirmation);

}  // namespace texts
