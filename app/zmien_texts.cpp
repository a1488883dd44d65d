/*
 * Builds the Polish texts that zmien prints: the help, the report of a folder's state, the result
 * of a switch, refusals and wrong-usage messages. The functions touch neither files nor streams;
 * they turn results of the switching core or bare strings into UTF-8 text, and the caller writes
 * it. Reports of finished work carry their own line ends, while refusals and argument errors come
 * back without one, for the caller to complete. After a switch, switchedText is asked first, and
 * its empty answer sends the caller to refusedText.
 */
#include "app/zmien_texts.h"

#include <cstddef>
#include <vector>

#include "build_settings.h"
#include "switching/seasons.h"
#include "texts/texts.h"

namespace zmien {
namespace {

// Printed as it stands, so each line needs its own "\n". The asserts below check only the width
// and the season names: the dates, options and exit codes given here must be kept in step with the
// code by hand.
constexpr std::string_view kUsage =
    "Użycie:\n"
    "  zmien [stan]                   stan katalogu symulatora: zestawy tekstur\n"
    "                                 i pory roku z ich plików !dontremove.txt\n"
    "  zmien wiosna|lato|jesień|zima  zmiana zestawu tekstur na tę porę roku;\n"
    "                                 można też pisać jesien, a wielkość liter\n"
    "                                 nie ma znaczenia (Zima, JESIEŃ)\n"
    "  zmien auto [--poludnie] [--meteo] [--data RRRR-MM-DD]\n"
    "                                 zmiana na porę roku dzisiejszej daty\n"
    "                                 (albo daty podanej w --data)\n"
    "  zmien auto|PORA [opcje] -- PROGRAM [ARGUMENTY...]\n"
    "                                 najpierw zmiana (albo odmowa), potem PROGRAM\n"
    "                                 z ARGUMENTAMI bez zmian, np. w opcjach\n"
    "                                 uruchamiania Steam: zmien auto -- %command%\n"
    "\n"
    "Opcje:\n"
    "  --katalog KATALOG    katalog symulatora: ten, w którym leży folder textures;\n"
    "                       bez tej opcji folder, w którym leży zmien, gdy są\n"
    "                       w nim zestawy tekstur, a jeśli nie, bieżący folder\n"
    "  --poludnie           pory roku półkuli południowej\n"
    "  --meteo              pory roku meteorologiczne: od 1 marca, 1 czerwca,\n"
    "                       1 września i 1 grudnia\n"
    "  --data RRRR-MM-DD    ta data zamiast dzisiejszej\n"
    "  -h, --help, --pomoc  ten opis\n"
    "  --version, --wersja  wersja programu\n"
    "\n"
    "Pory roku według dat (półkula północna): wiosna od 21 marca, lato od 22\n"
    "czerwca, jesień od 23 września, zima od 22 grudnia; z --meteo od pierwszego\n"
    "dnia marca, czerwca, września i grudnia. Na półkuli południowej w tym samym\n"
    "dniu trwa pora przeciwna.\n"
    "\n"
    "Z PROGRAMEM po -- i bez --katalog zmien pracuje w folderze, w którym sam leży,\n"
    "jeśli są w nim zestawy; inaczej w folderze pierwszego pliku spośród PROGRAMU\n"
    "i ARGUMENTÓW, obok którego leżą zestawy (symulator.exe po wine albo proton);\n"
    "inaczej w bieżącym folderze.\n"
    "Odmowa nie wstrzymuje PROGRAMU: trafia na standardowe wyjście błędów, a gdy to\n"
    "nie jest terminal, także do okienka, które zamyka Enter albo OK. Kod wyjścia\n"
    "jest wtedy kodem PROGRAMU (127: nie ma go, 126: nie da się go uruchomić).\n"
    "\n"
    "Kod wyjścia: 0 zrobione (albo nie było nic do zrobienia), 1 odmowa lub błąd\n"
    "(stan: znaleziono problem), 2 błędne wywołanie.\n";

// Follows the error line in wrongUsageText and supplies that message's final line end.
constexpr std::string_view kShortUsage =
    "Użycie: zmien [stan | wiosna | lato | jesień | zima] [--katalog KATALOG]\n"
    "        zmien auto [--poludnie] [--meteo] [--data RRRR-MM-DD]\n"
    "                   [--katalog KATALOG]\n"
    "        zmien auto|PORA [opcje] -- PROGRAM [ARGUMENTY...]\n"
    "Opis: zmien --pomoc\n";

// Whether every line of a UTF-8 text fits a console of so many columns, a Polish letter in one,
// with the cursor still on the line: a console that wrapped it would break words, and a line
// that fills the width makes the console wrap the cursor, so its line end adds a blank line.
constexpr bool fitsColumns(std::string_view text, std::size_t columns) {
    // Characters are counted, not bytes: a UTF-8 continuation byte has the top bits 10 and is
    // skipped. "ń" is C5 84, so C5 adds a column and 84 does not. With columns at 80, a line of 79
    // characters passes and the 80th returns false.
    std::size_t column = 0;
    for (const char byte : text) {
        if (byte == '\n') {
            column = 0;
        } else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 && ++column >= columns) {
            return false;
        }
    }
    return true;
}

constexpr std::size_t kConsoleColumns = 80;
// Checked while compiling, so a help line edited to 80 characters or more stops the build.
static_assert(fitsColumns(kUsage, kConsoleColumns) && fitsColumns(kShortUsage, kConsoleColumns),
              "the usage fits an 80-column console");

static_assert(texts::namesEverySeason(kUsage) && texts::namesEverySeason(kShortUsage),
              "the usage names every season");

// The words the command line takes, in the season table's order: a season's word, and its key
// where Polish letters make them differ, "jesień (lub jesien)".
std::string seasonWords() {
    std::string words;
    for (const switching::Season& season : switching::kSeasons) {
        std::string word(texts::seasonWord(season));
        // Only a differing key is added, so a season whose word is plain ASCII is not listed
        // twice.
        if (word != season.key) {
            word += " (lub " + std::string(season.key) + ")";
        }
        words += (words.empty() ? "" : ", ") + word;
    }
    return words;
}

using texts::quoted;

using texts::kActive;

// How zmien's user tries again once the cause is gone.
constexpr std::string_view kRetry = "uruchom zmien ponownie";

// What the user can do instead of the answer zmien does not give: mend what the question is
// about, or let the window ask it.
std::string fixFor(const switching::Confirmation& confirmation) {
    const std::string step = texts::questionStep(confirmation);
    // The window is offered as a second way out only when there is a step to put it after and the
    // chosen set's marker could be read; with an unreadable marker the step stands alone.
    if (step.empty() ||
        confirmation.chosenMarker.kind == switching::MarkerReading::Kind::Unreadable) {
        return step;
    }
    return step +
           ". Możesz też zmienić porę roku w oknie Zmieniacza: zapyta o to i po "
           "odpowiedzi „Tak” zmieni zestaw";
}

}  // namespace

std::string stateText(const std::string& directory, const switching::FolderState& state) {
    std::string text = "Katalog symulatora: " + directory + "\n";
    // The listing and the problems are left out while a switch runs, since the folders may be
    // renamed at that moment. showState returns kFailed for this case as well.
    if (state.switchRunning) {
        return text +
               "W tym katalogu trwa właśnie zmiana zestawu tekstur. Uruchom zmien stan "
               "ponownie, gdy się skończy.\n";
    }
    text += texts::setsListing(state);
    if (state.problems.empty()) {
        return text + "Nie znaleziono problemów.\n";
    }
    text += "Problemy:\n";
    for (const switching::StateProblem& problem : state.problems) {
        text += "  " + texts::problem(problem) + ".\n";
    }
    return text;
}

// An empty result means that nothing was switched: switchTo then takes the run as refused. A new
// successful outcome therefore needs its own case here, or it would be reported as a failure.
std::string switchedText(const switching::SwapResult& result, std::string_view key) {
    using Outcome = switching::SwapResult::Outcome;
    const std::string season = texts::seasonWordOf(key);
    std::string text;
    switch (result.outcome) {
        case Outcome::AlreadyActive:
            return "Pora roku " + season + " jest już aktywna: nic nie zostało zmienione.\n";
        // No set was active, so no folder was parked and the parked names are not used; only the
        // rename to the active folder is told, below the switch.
        case Outcome::Activated:
            text = "W katalogu symulatora nie było aktywnego zestawu tekstur (folderu " + kActive +
                   "), więc aktywny został zestaw z folderu " + result.activated + ".\n";
            break;
        case Outcome::Swapped:
            text =
                "Zmieniono nazwę folderu " + result.parkedFrom + " na " + result.parkedAs + ".\n";
            break;
        default:
            return {};
    }
    // Shared by Activated and Swapped. In a swap it is the second rename told, after the one that
    // parked the old set.
    text += "Zmieniono nazwę folderu " + result.activated + " na " + kActive + ".\n";
    return text + "Aktywna pora roku: " + season + ".\n";
}

std::string librarySearchFailedText() {
    return texts::sentence(texts::fileError(
        switching::FileError(switching::FileOperation::NarrowLibrarySearch, {}, {}, {})));
}

// Names the places that were searched, then the step to take. The command is put into the
// suggested line, so that "zmien auto" run in the wrong folder is answered with "zmien auto
// --katalog KATALOG".
std::string noSetFolderText(const std::string& own, const std::string& current,
                            std::string_view command, bool launcher) {
    const std::string sets = " zestawu tekstur (folderu " + kActive + " ani " +
                             switching::parkedFolderName("<pora roku>") + "). ";
    // Where the host is started from a launcher, running zmien elsewhere is no step to take.
    const std::string step =
        launcher ? "Podaj katalog symulatora (ten, w którym leży folder " + kActive +
                       ") opcją --katalog: zmien " + std::string(command) +
                       " --katalog KATALOG -- PROGRAM"
                 : "Uruchom zmien w katalogu symulatora, w którym leży folder " + kActive +
                       ", albo podaj ten katalog opcją --katalog: zmien " + std::string(command) +
                       " --katalog KATALOG";
    std::vector<std::string> places = {"folder programu " + own};
    if (launcher) {
        places.push_back("folder żadnego pliku z wiersza po --");
    }
    // The current directory is left out when it is unknown or is the program's own folder, which
    // would otherwise be named twice.
    if (!current.empty() && current != own) {
        places.push_back("bieżący folder " + current);
    }
    // "Ani" needs at least two places to join, so a single one gets a plain sentence. From a
    // launcher there are always two or more, because the files after "--" count as one.
    if (places.size() == 1) {
        return "Folder programu " + own + " nie zawiera" + sets + step;
    }
    std::string text = "Ani " + places.front();
    for (std::size_t at = 1; at < places.size(); ++at) {
        text += ", ani " + places[at];
    }
    return text + " nie zawiera" + sets + step;
}

std::string noHostText() {
    return "po -- podaj program do uruchomienia, np. zmien auto -- symulator.exe";
}

std::string stateStartsNoHostText() {
    return "program po -- uruchamia się tylko razem ze zmianą pory roku: podaj przed -- porę "
           "roku albo auto, np. zmien auto -- symulator.exe";
}

// The order of the checks matters: a null state, from a folder not found or not readable, must be
// caught before any field is read. During a running switch the active set may still change, so no
// season is named.
std::string hostSeasonText(const switching::FolderState* state) {
    const std::string start = "Symulator uruchomi się teraz ";
    if (state == nullptr || state->switchRunning) {
        return start + "z zestawem tekstur, który jest aktywny";
    }
    if (!state->hasActive) {
        return start + "bez aktywnego zestawu tekstur (folderu " + kActive + ")";
    }
    // A set can be active without a known season; its folder is named instead, and the season
    // pointer is not followed.
    if (state->active.marker.season == nullptr) {
        return start + "z obecnym zestawem tekstur (folderem " + state->active.folder +
               "), którego pora roku jest nieznana";
    }
    return start + "z zestawem tekstur pory roku " +
           std::string(texts::seasonWord(*state->active.marker.season));
}

// notFound is set for exit code 127 and then systemText is not used; for other failures the
// system's own words give the cause.
std::string hostNotStartedText(const std::string& program, bool notFound,
                               const std::string& systemText) {
    const std::string start = "zmien: nie można uruchomić programu " + texts::quoted(program);
    if (notFound) {
        return start + ": nie ma takiego programu. Sprawdź jego ścieżkę po --";
    }
    return start + ": " + systemText +
           ". Sprawdź, czy po -- podano plik programu (a nie folder albo inny plik) i czy wolno ci "
           "go uruchomić";
}

// Meant for a result on which switchedText came back empty. The first of failure, refusal and
// declined that is set decides the text; with none set the result is empty.
std::string refusedText(const switching::SwapResult& result, texts::ChosenBy chosenBy) {
    if (result.failure) {
        return texts::failure(*result.failure, kRetry);
    }
    if (result.refusal) {
        if (result.refusal->kind == switching::Refusal::Kind::SetInUse) {
            return texts::setInUse(*result.refusal, kRetry);
        }
        return texts::refusal(*result.refusal, {}, chosenBy);
    }
    // A question that zmien's confirm function answered with no. The fix is joined with ". " only
    // when there is one, so no stray full stop is left behind.
    if (result.declined) {
        const std::string fix = fixFor(*result.declined);
        return texts::concern(*result.declined) + ". Nic nie zostało zmienione" +
               (fix.empty() ? "" : ". " + fix);
    }
    return {};
}

std::string_view usageText() {
    return kUsage;
}

std::string versionText() {
    return "zmien " + std::string(build_settings::kVersion) + "\n";
}

// The full form for the console. The notice window gets wrongUsageLine alone, without the usage.
std::string wrongUsageText(std::string_view error) {
    return wrongUsageLine(error) + "\n" + std::string(kShortUsage);
}

std::string wrongUsageLine(std::string_view error) {
    return "zmien: " + std::string(error);
}

// Reported before the second value is read, so "--data 2024-12-22 --data x" is called a
// repetition, not a wrong date.
std::string repeatedOptionText(std::string_view option) {
    return "opcja " + std::string(option) + " podana więcej niż raz";
}

// Covers both "--katalog" as the last argument and "--katalog=" with nothing after it.
std::string missingFolderText() {
    return "opcja --katalog wymaga nazwy katalogu";
}

// Used only when "--data" is the last argument; "--data=" does give a value, an empty one, which
// goes on to the date parser.
std::string missingDateText() {
    return "opcja --data wymaga daty RRRR-MM-DD";
}

std::string invalidDateText(const std::string& date) {
    return "nieprawidłowa data " + quoted(date) +
           ": podaj istniejący dzień jako RRRR-MM-DD, np. 2024-12-22";
}

// Quotes the whole argument, with any "=value". A lone "-" is not taken for an option and ends up
// in unknownCommandText.
std::string unknownOptionText(const std::string& option) {
    return "nieznana opcja " + quoted(option);
}

// The argument quoted is the second command word: for "zima lato" it is "lato".
std::string tooManyArgumentsText(const std::string& argument) {
    return "za dużo argumentów: " + quoted(argument);
}

// The word is shown as typed, not in the lower case used to compare it.
std::string unknownCommandText(const std::string& word) {
    return "nieznane polecenie ani pora roku " + quoted(word) + " (pory roku: " + seasonWords() +
           ")";
}

// Decided after all arguments are read, so the date options may stand before "auto".
std::string dateOptionsWithoutAutoText() {
    return "opcje --data, --poludnie i --meteo działają tylko z poleceniem auto";
}

// Written before the switch is tried, so the season worked out from the date is seen even when the
// switch is then refused. The hemisphere is always named, the reckoning only when it is
// meteorological.
std::string seasonOfDateText(const std::chrono::year_month_day& date,
                             switching::Hemisphere hemisphere, switching::SeasonDays days,
                             const switching::Season& season) {
    const bool northern = hemisphere == switching::Hemisphere::Northern;
    const bool meteorological = days == switching::SeasonDays::Meteorological;
    return "Data " + switching::formatDate(date) + ", półkula " +
           (northern ? "północna" : "południowa") +
           (meteorological ? ", pory meteorologiczne" : "") + ": pora roku " +
           std::string(texts::seasonWord(season)) + ".\n";
}

}  // namespace zmien
