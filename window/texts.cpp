/*
 * Turns what the switching code and the desktop layer report into the Polish words the window
 * shows: the status row, the full report, questions, swap failures and the command-line help. The
 * functions build and return strings and keep no changing state. statusLine and stateReport read
 * the same FolderState and both test first for a running swap, then for a folder without sets, so
 * the row and the report behind a click agree on those cases. Exceptions come in through
 * failureReport, which words desktop errors here and leaves the others to texts::failureReport; a
 * swap's outcome goes through swapMessage, whose text TForm1 throws.
 */
#include "window/texts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "build_settings.h"
#include "switching/seasons.h"
#include "texts/texts.h"

namespace window {
namespace {

// The marker's failures keep the run-time table's words, taken from the real code: Win32 codes
// are the table's own; errno values only where they mean the same.
std::optional<int> tableCode(const switching::SystemCode& code) {
    // Passed on unchanged, even when ioErrorMessage has no words for it: 32 becomes "I/O error
    // 32".
    if (code.source == switching::CodeSource::Win32) {
        return code.value;
    }
    // The cases below are errno constants, so a code from a third source has to leave here: its
    // number could equal one of them by chance.
    if (code.source != switching::CodeSource::Errno) {
        return std::nullopt;
    }
    // ENOENT ends as "File not found", EACCES and EPERM as "File access denied". The raw value
    // must not be returned by default: EIO is 5 on Linux and would read as denied access.
    switch (code.value) {
        case ENOENT:
            return 2;
        case EACCES:
        case EPERM:
            return 5;
        case EMFILE:
        case ENFILE:
            return 4;
        default:
            return std::nullopt;
    }
}

// Empty for a failure the table has no code for: the shared words say it, with what to do.
std::string markerFailure(const switching::Refusal& refusal) {
    // The refusal must carry an error, since it is dereferenced here; swapMessage calls this for
    // an UnreadableMarker refusal only.
    if (const std::optional<int> code = tableCode(refusal.error->code())) {
        return ioErrorMessage(*code);
    }
    return {};
}

using switching::FolderState;
using switching::StateProblem;

using texts::seasonWord;

// Polish needs three forms: for 1, for numbers such as 2, and for numbers such as 5, passed in
// that order.
std::string problemCount(std::size_t count) {
    return texts::counted(count, "problem", "problemy", "problemów");
}

using texts::kActive;

}  // namespace

// The failureReport callback holds files by reference, so files must outlive the returned words.
platform::DesktopWords desktopWords(switching::FileSystem& files) {
    return {
        .yes = "Tak",
        .no = "Nie",
        .failureReport =
            [&files](std::exception_ptr failure) {
                return failureReport(std::move(failure), files);
            },
        .unknownFailure = texts::sentence(texts::kUnknownFailure),
    };
}

// Gives a phrase rather than a finished sentence; failureReport passes it through texts::sentence.
// The switch has no default, so a compiler can warn when a new DesktopOperation is left out.
std::string desktopFailure(const platform::DesktopError& error) {
    using platform::DesktopOperation;
    const switching::SystemCode code = error.code();
    const std::string& text = error.systemText();
    switch (error.operation()) {
        case DesktopOperation::PrepareControls:
            return texts::systemFailed("Nie udało się przygotować kontrolek systemu", code, text);
        case DesktopOperation::RegisterWindowClass:
            return texts::systemFailed("Nie udało się zarejestrować klasy okna", code, text);
        case DesktopOperation::ReadScreen:
            return texts::systemFailed("Nie udało się odczytać ekranu", code, text);
        case DesktopOperation::CreateWindowFont:
            return texts::systemFailed("Nie udało się utworzyć czcionki okna", code, text);
        case DesktopOperation::MeasureText:
            return texts::systemFailed("Nie udało się zmierzyć tekstu", code, text);
        case DesktopOperation::CreateMainWindow:
            return texts::systemFailed("Nie udało się utworzyć okna", code, text);
        case DesktopOperation::CreateControl:
            return texts::systemFailed("Nie udało się utworzyć kontrolki " + error.name(), code,
                                       text);
        case DesktopOperation::ChooseFolder:
            // Put together by hand because advice follows the cause: without the chooser, the
            // folder can still be given as an argument.
            return "Nie można pokazać okna wyboru katalogu" + texts::becauseOf(code, text) +
                   ". Podaj katalog symulatora jako argument programu";
        case DesktopOperation::StartThread:
            return texts::systemFailed("Nie udało się uruchomić wątku okna", code, text);
    }
    // Reached only by an operation that matches no case: the system's own words are shown without
    // saying what was being done.
    return texts::systemWords(code, text);
}

// Rethrows the failure to sort it by type, so it must not be a null exception_ptr.
std::string failureReport(std::exception_ptr failure, switching::FileSystem& files) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const platform::DesktopError& error) {
        return texts::sentence(desktopFailure(error));
    } catch (...) {
        // The parameter was moved from above, so the exception is taken again from the handler
        // that is running.
        return texts::failureReport(std::current_exception(), files);
    }
}

std::string completionNotice() {
    std::string text =
        "Wykonano. Gdy pojawil sie jakis blad, np. Error 113, napisz o tym na forum. Dziekuje.";
    text += " Autorzy: ";
    text += kMakers;
    text += ", forum: ";
    text += build_settings::kForumAddress;
    text += " (v201206)";
    return text;
}

// True also for an empty problem list, since all_of holds for no elements. A parked set or a
// problem of another kind makes it false, so the folder's real trouble is reported instead of the
// advice to look elsewhere. For example, NoActiveSet alone gives true; NoActiveSet with one parked
// set gives false, and statusLine then counts one problem, if no program holds a set.
bool holdsNoSets(const FolderState& state) {
    return !state.switchRunning && !state.hasActive && state.parked.empty() &&
           std::all_of(state.problems.begin(), state.problems.end(), [](const StateProblem& p) {
               return p.kind == StateProblem::Kind::NoActiveSet;
           });
}

namespace {

// A row's text with its shorter forms, the longest first, each a whole phrase: the row shows the
// first that fits (platform::ControlKind::StatusLabel).
std::string shorterForms(std::initializer_list<std::string> forms) {
    // The forms "A" and "B" become "A\nB". The line break is the separator, so no form may contain
    // one.
    std::string text;
    for (const std::string& form : forms) {
        text += (text.empty() ? "" : "\n") + form;
    }
    return text;
}

// The shortest rows that still say what a click shows.
const std::string kNoSets = "Brak zestawów (kliknij)";
// Both strings are built during static initialisation, so functions that use them must not be
// called from another source file's static initialisers.
const std::string kReadFailed = "Błąd odczytu (kliknij)";

// A row that names its folder: each of the state's forms first with the folder's name after it,
// then without it, so that a long name gives way before the state's own words do and the row
// shows a whole phrase, "(kliknij)" kept.
std::string withFolder(std::initializer_list<std::string> forms, std::string_view folder) {
    // For the forms "A" and "B" and the folder "F" the result is "A – F", "A", "B – F", "B", one
    // to a line. The folder must not be empty, or the dash would stand with nothing after it;
    // callers check this first.
    std::string text;
    for (const std::string& form : forms) {
        text += (text.empty() ? "" : "\n") + form + " – " + std::string(folder) + "\n" + form;
    }
    return text;
}

}  // namespace

// The result may hold several alternatives separated by line breaks, not one finished row. The
// order of the tests is the order of importance, and the first that matches decides. An empty
// folder means the program's own.
std::string statusLine(const FolderState& state, std::string_view programName,
                       std::string_view folder) {
    const bool named = !folder.empty();
    // Has to come first: the checks for held sets and problems below do not look at switchRunning
    // and would report findings made while folders are being moved.
    if (state.switchRunning) {
        return named ? withFolder({"Trwa zmiana zestawu"}, folder)
                     : shorterForms({"Trwa zmiana zestawu tekstur", "Trwa zmiana zestawu"});
    }
    if (holdsNoSets(state)) {
        // The program needs moving only when it works in its own folder.
        return named ? withFolder({kNoSets}, folder)
                     : shorterForms(
                           {"Połóż " + std::string(programName) + " obok " + kActive + " (kliknij)",
                            "Połóż obok " + kActive + " (kliknij)", kNoSets});
    }
    // A held set comes before every other problem: the step is to close a program, not to mend
    // the folder.
    const auto held = std::find_if(state.problems.begin(), state.problems.end(),
                                   [](const StateProblem& p) { return !p.holders.empty(); });
    // Names the first holder of the first held problem; " i inne" counts further holders of that
    // problem only. With holders A and B the forms are "Zamknij A i inne (kliknij)" and "Zamknij
    // programy (kliknij)". The search guarantees that front() exists.
    if (held != state.problems.end()) {
        const std::string close = "Zamknij " + held->holders.front().program +
                                  (held->holders.size() > 1 ? " i inne" : "") + " (kliknij)";
        const std::string plain =
            held->holders.size() > 1 ? "Zamknij programy (kliknij)" : "Zamknij program (kliknij)";
        // A long program name gives way to the plain step.
        return named ? withFolder({close, plain}, folder) : shorterForms({close, plain});
    }
    // Also catches an absent active set or a marker without a season when no problem is listed;
    // the line that names the season relies on this to dereference the pointer.
    if (!state.problems.empty() || !state.hasActive || state.active.marker.season == nullptr) {
        // At least 1, so that a state caught above with an empty problem list does not announce
        // zero problems.
        const std::string count =
            problemCount(std::max<std::size_t>(state.problems.size(), 1)) + " (kliknij)";
        // "Uwaga: " gives way to the folder's name, which would push "(kliknij)" out of the row.
        return named ? withFolder({count}, folder) : shorterForms({"Uwaga: " + count, count});
    }
    const std::string season = "Teraz: " + std::string(seasonWord(*state.active.marker.season));
    return named ? withFolder({season}, folder) : season;
}

// Unlike the row, it lists every problem in the order found, with no precedence for a held set.
// The named flag changes the wording and the advice; the folder's path is given either way.
std::string stateReport(const FolderState& state, std::string_view directory,
                        std::string_view programName, bool named) {
    const std::string folder(directory);
    if (state.switchRunning) {
        return "W katalogu " + folder +
               " trwa właśnie zmiana zestawu tekstur. Kliknij ponownie, gdy się skończy.";
    }
    if (holdsNoSets(state)) {
        // The placeholder takes the place of a season's key, so one pattern stands for all the
        // parked folder names.
        const std::string what = (named ? "W katalogu " : "W folderze programu ") + folder +
                                 " nie ma żadnego zestawu tekstur (folderu " + kActive + " ani " +
                                 switching::parkedFolderName("<pora roku>") + ").\n\n";
        // A folder that was pointed at calls for pointing at another one; when the program works
        // in its own folder, the program itself has to move.
        if (named) {
            return what + "Uruchom " + std::string(programName) +
                   " ponownie i wskaż katalog symulatora: ten, w którym leży folder " + kActive +
                   ".";
        }
        return what + std::string(programName) +
               " musi leżeć w katalogu symulatora, obok folderu " + kActive +
               ". Przenieś go tam i uruchom ponownie.";
    }
    std::string text = (named ? "Wskazany katalog: " : "Katalog symulatora: ") + folder + "\n\n" +
                       texts::setsListing(state);
    if (state.problems.empty()) {
        return text + "\nNie znaleziono problemów.";
    }
    text += "\nProblemy (" + std::to_string(state.problems.size()) + "):";
    for (const StateProblem& problem : state.problems) {
        text += "\n• " + texts::problem(problem) + ".";
    }
    return text;
}

// With a folder name only the short phrase is used, first with the name and then alone, as the
// name needs the room the longer phrase would take.
std::string unreadableFolderLine(std::string_view folder) {
    return folder.empty() ? shorterForms({"Nie można odczytać katalogu (kliknij)", kReadFailed})
                          : withFolder({kReadFailed}, folder);
}

// The code must be in the table's numbering, not a raw errno value: EMFILE is 24 on Linux and
// would give "I/O error 24", while tableCode's 4 gives "Too many open files".
std::string ioErrorMessage(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

// A failure takes precedence over a refusal, and with neither the text is empty. TForm1::Zamieniaj
// calls this only for a refused or failed swap and throws the text as the failure to report.
std::string swapMessage(const switching::SwapResult& result) {
    if (result.failure) {
        return texts::failure(*result.failure, kRetryAdvice);
    }
    if (!result.refusal) {
        return {};
    }
    const switching::Refusal& refusal = *result.refusal;
    // markerFailure may return an empty string, which leaves the wording to texts::refusal.
    if (refusal.kind == switching::Refusal::Kind::UnreadableMarker) {
        return texts::refusal(refusal, markerFailure(refusal));
    }
    // Of the refusals only this one gets the retry advice: closing the program that holds the set
    // can clear it.
    if (refusal.kind == switching::Refusal::Kind::SetInUse) {
        return texts::setInUse(refusal, kRetryAdvice);
    }
    return texts::refusal(refusal);
}

namespace {

// Worded to follow texts::concern: "mimo to" (despite that) refers back to the concern, so these
// questions do not stand alone.
std::string question(const switching::Confirmation& confirmation) {
    using Question = switching::Confirmation::Question;
    switch (confirmation.question) {
        case Question::ActivateWithoutActiveSet:
            return "Czy zrobić aktywnym wybrany zestaw z folderu " + confirmation.folder + "?";
        case Question::ActivateMismatchedSet:
            return "Czy mimo to zrobić aktywnym zestaw z folderu " + confirmation.folder + "?";
        case Question::ParkUnderUnknownSeason:
        case Question::ParkUnderCollisionName:
            return "Czy mimo to kontynuować?";
    }
    return {};
}

}  // namespace

// The concern and the question form the first paragraph. When there is a step to describe, a
// second one says that "Nie" changes nothing and then gives the step. Zamieniaj keeps the window
// open after that answer.
std::string questionText(const switching::Confirmation& confirmation) {
    const std::string asked = texts::concern(confirmation) + ". " + question(confirmation);
    const std::string step = texts::questionStep(confirmation);
    return step.empty() ? asked : asked + "\n\n„Nie” niczego nie zmienia. " + texts::sentence(step);
}

namespace {

// Has no line break at the end; the callers add it.
std::string helpHint(std::string_view program) {
    return "Opis: " + std::string(program) + " --pomoc";
}

}  // namespace

namespace {

// The options of --pomoc: what to type, what it does.
struct OptionWords {
    // Views, not copies: the texts must outlive the entry, as the string literals in usageText do.
    std::string_view option, meaning;
};

// "0 – zamknięto": no-break spaces keep a code with the first word of what it means.
std::string codeMeaning(std::string_view code, std::string_view meaning) {
    // The escaped bytes are U+00A0 in UTF-8. Text added straight after an escape must not begin
    // with a hexadecimal digit, letters a to f included, or it would be read as part of the
    // escape.
    return std::string(code) + "\xC2\xA0–\xC2\xA0" + std::string(meaning);
}

}  // namespace

// One option list feeds two layouts: padded columns and hand-broken lines for a terminal when
// installed, unpadded lines and whole paragraphs for a message box otherwise.
std::string usageText(std::string_view program, bool installed) {
    const std::string name(program);
    std::vector<OptionWords> options = {
        {"KATALOG", "katalog symulatora: ten, w którym leży folder textures"}};
    if (installed) {
        options.push_back({"--wybierz", "wybór katalogu w oknie, bez zapamiętanego"});
#ifndef _WIN32
        options.push_back({"--komunikat TEKST", "tylko okienko z TEKSTEM i OK (odmowa od zmien)"});
#endif
    }
    options.push_back({"-h, --help, --pomoc", "ten opis"});
    options.push_back({"--version, --wersja", "wersja programu"});

    std::string text = "Użycie: " + name + " [KATALOG]\n";
    if (installed) {
        text += "       " + name + " --wybierz\n";
    }
    text += "\nOkno, w którym przełączasz zestaw tekstur symulatora między porami roku.\n\n";
    if (installed) {
        // A terminal's fixed columns.
        for (const OptionWords& words : options) {
            std::string line = "  " + std::string(words.option);
            // The longest options have 19 characters: with the indent of 2 and a gap of 2 that
            // makes column 23. A longer option would keep its gap but push its meaning out of
            // line. The size counts bytes, so options need to stay ASCII to line up.
            line.resize(std::max<std::size_t>(line.size() + 2, 23), ' ');
            text += line + std::string(words.meaning) + "\n";
        }
        text +=
            "\n"
            "Bez KATALOGU program pracuje w folderze, w którym sam leży, jeśli jest w nim\n"
            "folder textures lub textures_*; inaczej w katalogu zapamiętanym przy ostatnim\n"
            "uruchomieniu, dopóki są w nim zestawy tekstur; inaczej pyta o katalog w oknie\n"
            "wyboru. Katalog, z którym otworzył okno, zapamiętuje w pliku\n"
            "$XDG_CONFIG_HOME/zmieniacz/katalog (zwykle ~/.config/zmieniacz/katalog).\n"
            "\n"
            "Kod wyjścia: 0 zamknięto okno, wykonano zmianę albo anulowano wybór katalogu,\n"
            "1 podany katalog nie istnieje albo nie można go otworzyć, 2 błędne wywołanie.\n";
        return text;
    }
    // A message box's proportional font lines up no columns, and it wraps a paragraph itself:
    // each option on a line of its own, each paragraph one line.
    for (const OptionWords& words : options) {
        text += std::string(words.option) + " – " + std::string(words.meaning) + ".\n";
    }
    text +=
        "\n"
        "Bez KATALOGU program pracuje w folderze, w którym sam leży: skopiuj go do katalogu "
        "symulatora, obok folderu textures.\n"
        "\n"
        "Kod wyjścia: " +
        codeMeaning("0", "zamknięto okno albo wykonano zmianę") + "; " +
        codeMeaning("1", "podany katalog nie istnieje albo nie można go otworzyć") + "; " +
        codeMeaning("2", "błędne wywołanie") + ".\n";
    return text;
}

std::string versionText(std::string_view program) {
    return std::string(program) + " " + std::string(build_settings::kVersion) + "\n";
}

// A folder called "-abc" would be taken for an option, hence the hint about "--".
std::string unknownOptionText(std::string_view option, std::string_view program) {
    return "Nieznana opcja " + texts::quoted(option) +
           ". Katalog, którego nazwa zaczyna się od „-”, podaj po „--”.\n" + helpHint(program) +
           "\n";
}

std::string tooManyFoldersText(std::string_view program) {
    return "Za dużo argumentów. Podaj co najwyżej jeden: katalog symulatora, w którym leży "
           "folder textures.\n" +
           helpHint(program) + "\n";
}

#ifndef _WIN32
// Built under the same platform condition as the --komunikat entry in usageText; the two
// conditions must change together.
std::string noticeWithoutTextText(std::string_view program) {
    return "Opcja --komunikat wymaga tekstu do pokazania.\n" + helpHint(program) + "\n";
}
#endif

// The parked names are joined in the season table's order, so a change to the table shows here
// without an edit.
std::string noSetChosenText(std::string_view folder) {
    std::string parked;
    for (const switching::Season& season : switching::kSeasons) {
        parked += (parked.empty() ? "" : ", ") + switching::parkedFolderName(season.key);
    }
    return "W katalogu " + std::string(folder) + " nie ma zestawu tekstur: ani folderu " +
           texts::kActive + ", ani folderów " + parked +
           ". Wskaż katalog symulatora: ten, w którym leży folder " + texts::kActive + ".";
}

}  // namespace window
