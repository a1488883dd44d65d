#include "texts/texts.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "switching/seasons.h"

namespace texts {
namespace {

using switching::CodeSource;
using switching::FileOperation;
using switching::MarkerReading;
using switching::Refusal;
using switching::RenameFailure;
using switching::RenameResult;
using switching::StateProblem;
using switching::SwapFailure;
using switching::SystemCode;

const std::string kMarker(switching::kMarkerFile);

const std::string kNotMoved = "folder nie został przeniesiony";

// What to do about a folder that cannot be locked or listed.
const std::string kCheckAccess = "Sprawdź, czy masz dostęp do tego katalogu, i spróbuj ponownie";

// What to do about a folder given to a program that is not there or no folder.
const std::string kNameTheHostFolder =
    "Podaj katalog symulatora: ten, w którym leży folder " + std::string(switching::kActiveFolder);

// By hand: printf would bring the run-time's whole formatter into the executable.
std::string hexCode(int code) {
    std::string digits;
    for (auto value = static_cast<unsigned>(code); value != 0 || digits.empty(); value >>= 4) {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xFu]);
    }
    return "0x" + digits;
}

// The system's words for a rename it refused, or what the swap found on disk instead.
std::string systemAnswer(const RenameResult& result) {
    if (result.status == RenameResult::Status::Cancelled) {
        return "operacja przerwana przez użytkownika";
    }
    // The system's words ("Invalid argument") say nothing of the cause.
    if (result.status == RenameResult::Status::NoSafeRename) {
        return "system plików tego katalogu nie potrafi zmienić nazwy folderu bez ryzyka, że "
               "zastąpi inny folder (tak bywa na dyskach sieciowych)";
    }
    const std::string words = systemWords(result.code, result.systemText);
    // The shell said it was done, and the folder is still there.
    return words.empty() ? kNotMoved : words;
}

std::string renameReason(const RenameFailure& failure) {
    switch (failure.kind) {
        case RenameFailure::Kind::Refused:
            return systemAnswer(failure.result);
        case RenameFailure::Kind::NotMoved:
            return kNotMoved;
        case RenameFailure::Kind::MovedElsewhere:
            return "system przeniósł folder pod nieznaną nazwę";
        case RenameFailure::Kind::RenamedByShell:
            return "system nadał folderowi nazwę " + failure.shellName + ", cofnięto to";
        case RenameFailure::Kind::ShellNameNotUndone:
            return "system nadał folderowi nazwę " + failure.shellName +
                   " i nie udało się tego cofnąć (" +
                   (failure.undo.done() ? kNotMoved : systemAnswer(failure.undo)) + ")";
    }
    return {};
}

// What the user has to do about a folder stranded under a name that is not its own.
std::string manualFix(const RenameFailure& failure, const std::string& directory) {
    if (failure.strandedAt->empty()) {
        return "Znajdź go w katalogu " + directory + " i zmień ręcznie jego nazwę na " +
               failure.rightName;
    }
    return "Zmień ręcznie nazwę folderu " + *failure.strandedAt + " na " + failure.rightPath;
}

// Whether code is one of these errno values.
bool isErrno(const SystemCode& code, std::initializer_list<int> values) {
    return code.source == CodeSource::Errno &&
           std::find(values.begin(), values.end(), code.value) != values.end();
}

bool isDeniedCode(const SystemCode& code) {
    if (code.source == CodeSource::Win32) {
        return code.value == 5;  // ERROR_ACCESS_DENIED
    }
    return isErrno(code, {EACCES, EPERM});
}

// A change is refused for want of rights, and also where the file system takes none.
bool isPermissionCode(const SystemCode& code) {
    return isDeniedCode(code) || isErrno(code, {EROFS});
}

bool isBusyCode(const SystemCode& code) {
    if (code.source == CodeSource::Win32) {
        // ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION
        return code.value == 32 || code.value == 33;
    }
    return isErrno(code, {EBUSY, ETXTBSY});
}

// Windows refuses a rename with the same codes when the host holds a file of the set open and
// when the folder is protected, so both causes are named; a sharing violation, POSIX and Wine
// tell them apart.
std::string adviceFor(const RenameFailure& failure, const std::string& directory,
                      std::string_view retryAdvice) {
    // Trying again would meet the same file system.
    if (failure.kind == RenameFailure::Kind::Refused &&
        failure.result.status == RenameResult::Status::NoSafeRename) {
        return ". Przenieś symulator razem z folderami tekstur na dysk lokalny albo zamień "
               "zestawy ręcznie, zmieniając nazwy ich folderów";
    }
    if (failure.kind == RenameFailure::Kind::Refused &&
        failure.result.status == RenameResult::Status::HiddenInTheWay) {
        return ". Pod nazwą " + failure.toName +
               " może leżeć coś, czego Wine nie pokazuje programom dla Windows, np. dowiązanie "
               "prowadzące donikąd. Sprawdź to linuksowym poleceniem zmien stan w katalogu "
               "symulatora (albo ls -l), przenieś w inne miejsce to, co tam leży, i " +
               std::string(retryAdvice);
    }
    if (failure.inUse() && isBusyCode(failure.result.code)) {
        return ". Pliki tego zestawu są otwarte w innym programie albo jego folder jest folderem "
               "roboczym innego programu: zamknij symulator (i inne programy, które mogą go "
               "używać) i " +
               std::string(retryAdvice);
    }
    if (failure.inUse()) {
        return ". Pliki tego zestawu mogą być otwarte w innym programie: zamknij symulator i " +
               std::string(retryAdvice) + ". Jeśli to nie pomoże, katalog " + directory +
               " może być chroniony (np. leży w Program Files albo nie masz do niego uprawnień): "
               "uruchom program raz jako administrator albo przenieś symulator poza Program Files";
    }
    // Windows' access denied is a folder in use as well, above; Wine's is the Unix one.
    if (failure.kind == RenameFailure::Kind::Refused && isPermissionCode(failure.result.code)) {
        return ". Nie masz uprawnień do zmian w katalogu " + directory +
               ": zmień uprawnienia albo uruchom program jako właściciel tego katalogu";
    }
    return {};
}

// The step when nothing is left under a wrong name and no cause is known: try again, once the
// cause is gone, or at once after a cancel.
std::string retryStep(const RenameFailure& failure, std::string_view retryAdvice) {
    const bool cancelled = failure.kind == RenameFailure::Kind::Refused &&
                           failure.result.status == RenameResult::Status::Cancelled;
    return (cancelled ? ". Aby mimo to zmienić porę roku, " : ". Gdy usuniesz przyczynę, ") +
           std::string(retryAdvice);
}

std::string unusableValue(const std::string& marker, const std::string& value) {
    return "Plik " + marker + " podaje nieprawidłową porę roku: " + quoted(value);
}

std::string noMarkerIn(const std::string& folder) {
    return "W folderze " + folder + " nie ma pliku " + kMarker;
}

// A season's key as a marker's line to write: „jesien”, quoted as the file would have it.
std::string markerLine(const std::string& key) {
    return quoted(key);
}

// The season a set's marker should name: the one its folder's name gives, or one of them.
std::string seasonOfTheSet(const std::string& folderSeason) {
    return folderSeason.empty() ? "porę roku tego zestawu (" + seasonValues() + ")"
                                : "porę roku " + markerLine(folderSeason);
}
std::string lineOfTheSet(const std::string& folderSeason) {
    return folderSeason.empty() ? "porą roku tego zestawu (" + seasonValues() + ")"
                                : markerLine(folderSeason);
}

std::string writeSeason(const std::string& marker, const std::string& folderSeason) {
    return "Zapisz w ostatnim wierszu pliku " + marker + " " + seasonOfTheSet(folderSeason);
}

// The step for a marker whose last line names no season; an empty value is a file with no line
// of text, since blank lines are skipped.
std::string markerValueStep(const std::string& marker, const std::string& value,
                            const std::string& folderSeason) {
    if (value.empty()) {
        return "Zapisz w pliku " + marker + " " + seasonOfTheSet(folderSeason);
    }
    return writeSeason(marker, folderSeason);
}

// A set made active with its season: its folder becomes "textures". A season the date chose
// is changed in the command, not by choosing again.
std::string chooseOrPlace(const std::string& folder, ChosenBy chosenBy) {
    if (chosenBy == ChosenBy::Date) {
        return "Tę porę roku wybrała data: połóż jej zestaw w folderze " + folder +
               " albo zamiast auto podaj w poleceniu porę roku, której zestaw masz";
    }
    return "Połóż zestaw tej pory roku w folderze " + folder + " albo wybierz inną porę roku";
}

// What becomes of a set made active whose marker does not name its folder's season.
std::string onceActive(bool startsSentence) {
    return std::string(startsSentence ? ". Gdy" : ": gdy") +
           " ten zestaw będzie aktywny, następna zmiana ";
}
const std::string kCannotPark = "nie będzie mogła go odłożyć";

// "textures_wiosna, textures_lato, textures_jesien albo textures_zima".
std::string parkedNames() {
    std::string names;
    for (std::size_t at = 0; at < switching::kSeasons.size(); ++at) {
        names += (at == 0                                ? ""
                  : at + 1 == switching::kSeasons.size() ? " albo "
                                                         : ", ") +
                 switching::parkedFolderName(switching::kSeasons[at].key);
    }
    return names;
}

std::string renameFailed(const RenameFailure& failure) {
    return "Nie udało się zmienić nazwy folderu " + failure.fromName + " na " + failure.toName +
           ": " + renameReason(failure);
}

}  // namespace

std::string systemWords(const SystemCode& code, const std::string& systemText) {
    if (!systemText.empty()) {
        return systemText;
    }
    switch (code.source) {
        case CodeSource::Shell:
            return "błąd powłoki " + hexCode(code.value);
        case CodeSource::Win32:
            return "błąd systemu " + std::to_string(code.value);
        default:
            return {};
    }
}

std::string becauseOf(const SystemCode& code, const std::string& systemText) {
    const std::string words = systemWords(code, systemText);
    return words.empty() ? std::string() : ": " + words;
}

std::string systemFailed(std::string_view what, const SystemCode& code,
                         const std::string& systemText) {
    return std::string(what) + becauseOf(code, systemText) + ". " + std::string(kStartAgain);
}

std::string sentence(std::string_view text) {
    std::string line(text);
    if (!line.empty() && line.back() != '.' && line.back() != '?' && line.back() != '!') {
        line += '.';
    }
    return line;
}

std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "”";
}

std::string counted(std::size_t count, std::string_view one, std::string_view few,
                    std::string_view many) {
    const std::size_t ones = count % 10, tens = count % 100;
    const std::string_view noun = count == 1                                           ? one
                                  : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? few
                                                                                       : many;
    return std::to_string(count) + " " + std::string(noun);
}

std::string seasonWordOf(std::string_view key) {
    const switching::Season* season = switching::seasonOfKey(key);
    return std::string(season != nullptr ? seasonWord(*season) : key);
}

std::string seasonValues() {
    std::string values;
    for (const switching::Season& season : switching::kSeasons) {
        values += (values.empty() ? "" : ", ") + quoted(season.key);
    }
    return values;
}

std::string markerReading(const MarkerReading& reading) {
    switch (reading.kind) {
        case MarkerReading::Kind::Season:
            return reading.value;
        case MarkerReading::Kind::OtherValue:
        case MarkerReading::Kind::Unusable:
            return quoted(reading.value);
        case MarkerReading::Kind::Missing:
            return "brak pliku " + kMarker;
        case MarkerReading::Kind::Unreadable:
            return "nie można odczytać pliku " + kMarker;
    }
    return {};
}

std::string setsListing(const switching::FolderState& state) {
    const auto line = [](const switching::SetState& set) {
        return "  " + set.folder + ": " + markerReading(set.marker) + "\n";
    };
    std::string text = "Aktywny zestaw (pora roku z pliku " + kMarker + "):\n";
    text += state.hasActive ? line(state.active) : "  brak\n";
    text += "Odłożone zestawy:\n";
    for (const switching::SetState& set : state.parked) {
        text += line(set);
    }
    return state.parked.empty() ? text + "  brak\n" : text;
}

std::string fileError(const switching::FileError& error, std::string_view name) {
    const std::string item(name);
    const SystemCode code = error.code();
    const std::string because = becauseOf(code, error.systemText());
    switch (error.operation()) {
        case FileOperation::ReadMarker:
            if (code == switching::ownCode(switching::FileCondition::NotARegularFile)) {
                return "Nie można odczytać " + item + ": to nie jest zwykły plik";
            }
            return "Nie można odczytać pliku " + item + because;
        case FileOperation::LockFolder:
            return "Nie można zablokować katalogu " + item +
                   " na czas zmiany (żeby dwie zmiany nie trwały naraz)" + because + ". " +
                   kCheckAccess;
        case FileOperation::OpenLockFile:
            return "Nie można użyć pliku blokady " + item + because +
                   ". Ten plik, poza katalogiem symulatora, chroni go przed dwiema zmianami "
                   "naraz. Gdy nie trwa żadna zmiana, usuń go (albo poproś o to jego "
                   "właściciela) i spróbuj ponownie";
        case FileOperation::ListFolder:
            return "Nie można odczytać zawartości katalogu " + item + because + ". " + kCheckAccess;
        case FileOperation::LocateExecutable:
            return systemFailed("Nie można ustalić, gdzie leży program", code, error.systemText());
        case FileOperation::ResolveFolder:
            if (code == switching::ownCode(switching::FileCondition::NotAFolder)) {
                return item + " nie jest folderem. " + kNameTheHostFolder;
            }
            if (switching::isNotFound(code)) {
                return "Nie ma katalogu " + item + ". " + kNameTheHostFolder;
            }
            return "Nie można otworzyć katalogu " + item + because + ". " + kCheckAccess;
        case FileOperation::NarrowLibrarySearch:
            return systemFailed("Nie udało się zawęzić wyszukiwania bibliotek systemu", code,
                                error.systemText());
    }
    return systemWords(code, error.systemText());
}

std::string folderFailure(const switching::FileError& error, std::string_view directory,
                          std::string_view errorPath) {
    return fileError(error,
                     error.operation() == FileOperation::OpenLockFile ? errorPath : directory);
}

std::string failureReport(std::exception_ptr failure, switching::FileSystem& files) {
    try {
        std::rethrow_exception(failure);
    } catch (const switching::FileError& error) {
        std::string path;
        try {
            path = files.toUtf8(error.path());
        } catch (...) {
            // Said without its path, then.
        }
        return sentence(fileError(error, path));
    } catch (const std::exception& error) {
        return sentence(error.what());
    } catch (...) {
        return sentence(kUnknownFailure);
    }
}

std::string readFailureStep(const switching::FileError& error, const std::string& marker,
                            const std::string& folderSeason) {
    const SystemCode code = error.code();
    if (code == switching::ownCode(switching::FileCondition::NotARegularFile)) {
        return "Usuń " + marker + " i utwórz w jego miejscu plik tekstowy z jednym wierszem: " +
               lineOfTheSet(folderSeason);
    }
    if (isBusyCode(code)) {
        return "Plik jest zajęty przez inny program: zamknij symulator (i inne programy, które "
               "mogą go używać) i spróbuj ponownie";
    }
    if (isDeniedCode(code)) {
        return "Nadaj sobie prawo odczytu pliku " + marker + " i spróbuj ponownie";
    }
    return "Sprawdź dysk i spróbuj ponownie; jeśli pliku nadal nie da się odczytać, usuń go i "
           "utwórz na nowo z jednym wierszem: " +
           lineOfTheSet(folderSeason);
}

namespace {

// An item in a set's way by what it is, "textures_lato jest plikiem, a nie folderem", and what
// to do about it, as a sentence of its own.
std::string notAFolder(const std::string& name, bool brokenLink) {
    return brokenLink ? name +
                            " jest zepsutym dowiązaniem (prowadzi do czegoś, czego nie ma), a "
                            "nie folderem"
                      : name + " jest plikiem, a nie folderem";
}
std::string moveAway(bool brokenLink, bool rename) {
    return std::string(brokenLink ? "Przenieś to dowiązanie w inne miejsce"
                                  : "Przenieś ten plik w inne miejsce") +
           (rename ? " albo zmień jego nazwę" : "");
}

}  // namespace

namespace {

// "a", "a i b", "a, b i c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t at = 0; at < items.size(); ++at) {
        text += (at == 0 ? "" : at + 1 == items.size() ? " i " : ", ") + items[at];
    }
    return text;
}

// Why a Windows program under Wine does not rename a linked set, and the programs that do.
std::string linkedSet(const std::string& folder) {
    return folder +
           " jest dowiązaniem do folderu, który leży gdzie indziej. Program dla Windows "
           "uruchomiony w Wine nie zmienia nazwy takiego zestawu: Wine przeniósłby na jego miejsce "
           "folder, do którego prowadzi dowiązanie, a samo dowiązanie zostałoby zepsute";
}
const std::string kUseTheLinuxPrograms =
    "Zmieniaj porę roku linuksowym programem zmieniacz albo zmien: każdy z nich zmienia nazwę "
    "samego dowiązania";

// foldersWord: "Foldery" or "foldery", as the sentence needs it.
std::string namesDifferInCase(std::string_view foldersWord,
                              const std::vector<std::string>& folders) {
    return std::string(foldersWord) + " " + listed(folders) +
           " mają nazwy, które różnią się tylko wielkością liter: to osobne zestawy, a Windows (i "
           "symulator w Wine) widzi je jako jeden folder";
}
const std::string kKeepOneSpelling =
    "Zostaw jeden z tych folderów, a pozostałe przenieś poza ten katalog albo zmień ich nazwy";

// What holders do in the folders (inWhat: "w nim", "w nich"), "program X ma ... albo ...
// pracuje", and the step, "Zamknij go".
std::string holdersDo(const std::vector<switching::Holder>& holders, std::string_view where,
                      std::string_view inWhat) {
    const bool one = holders.size() == 1;
    std::vector<std::string> prefixes;
    for (const switching::Holder& holder : holders) {
        if (!holder.candidateIn.empty() &&
            std::find(prefixes.begin(), prefixes.end(), holder.candidateIn) == prefixes.end()) {
            prefixes.push_back(holder.candidateIn);
        }
    }
    // A Wine server's files, which it holds for one of its programs without telling which.
    const std::string served =
        prefixes.empty() ? std::string()
                         : std::string(prefixes.size() == 1 ? ". Pliki trzyma serwer Wine prefiksu "
                                                            : ". Pliki trzymają serwery Wine "
                                                              "prefiksów ") +
                               listed(prefixes) +
                               " dla programu, którego nie wskazuje, więc wymienione są "
                               "programy " +
                               (prefixes.size() == 1 ? "tego prefiksu" : "tych prefiksów") +
                               ", które mogą to być";
    return std::string(one ? "program " : "programy ") + holdersList(holders) +
           (one ? " ma" : " mają") + " otwarte pliki " + std::string(where) + " albo " +
           std::string(inWhat) + (one ? " pracuje" : " pracują") + served;
}
std::string closeThem(const std::vector<switching::Holder>& holders) {
    return holders.size() == 1 ? "Zamknij go" : "Zamknij je";
}

}  // namespace

std::string holdersList(const std::vector<switching::Holder>& holders) {
    std::vector<std::string> named;
    for (const switching::Holder& holder : holders) {
        named.push_back(holder.program + " (PID " + std::to_string(holder.pid) + ")");
    }
    return listed(named);
}

std::string setInUse(const Refusal& refusal, std::string_view retryAdvice) {
    const bool one = refusal.folders.size() == 1;
    return std::string(one ? "Zestaw tekstur jest w użyciu: " : "Zestawy tekstur są w użyciu: ") +
           holdersDo(refusal.holders,
                     (one ? "w folderze " : "w folderach ") + listed(refusal.folders),
                     one ? "w nim" : "w nich") +
           ". Nic nie zostało zmienione. " + closeThem(refusal.holders) + " i " +
           std::string(retryAdvice);
}

std::string problem(const StateProblem& problem) {
    switch (problem.kind) {
        case StateProblem::Kind::NoActiveSet:
            return "Nie ma aktywnego zestawu tekstur (folderu " + kActive +
                   "). Wybierz porę roku: folder jej zestawu dostanie nazwę " + kActive;
        case StateProblem::Kind::ActiveIsNotAFolder:
            return notAFolder(problem.folder, problem.brokenLink) +
                   ", więc nie ma aktywnego zestawu tekstur. " +
                   moveAway(problem.brokenLink, false);
        case StateProblem::Kind::SetIsNotAFolder:
            return notAFolder(problem.folder, problem.brokenLink) +
                   ", i zajmuje miejsce zestawu tekstur. " + moveAway(problem.brokenLink, true);
        case StateProblem::Kind::MarkerMissing:
            return noMarkerIn(problem.folder) + ". Utwórz w nim plik " + kMarker +
                   " z jednym wierszem: " + lineOfTheSet(problem.folderSeason);
        case StateProblem::Kind::MarkerUnreadable:
            return fileError(*problem.error, problem.marker) + ". " +
                   readFailureStep(*problem.error, problem.marker, problem.folderSeason);
        case StateProblem::Kind::UnusableMarkerValue:
            return unusableValue(problem.marker, problem.value) + ". " +
                   markerValueStep(problem.marker, problem.value, problem.folderSeason);
        case StateProblem::Kind::UnknownSeason:
            if (problem.value.empty()) {
                return "Plik " + problem.marker +
                       " jest pusty albo ma same puste wiersze, a powinien podawać porę roku. " +
                       markerValueStep(problem.marker, problem.value, problem.folderSeason);
            }
            return "Plik " + problem.marker + " podaje porę roku " + quoted(problem.value) +
                   ", której nie ma wśród pór roku (" + seasonValues() + "). " +
                   writeSeason(problem.marker, problem.folderSeason);
        case StateProblem::Kind::WrongFolderName:
            if (!problem.folders.empty()) {
                // Its season's set lies elsewhere already: the marker is wrong, or it is a copy.
                return "Folder " + problem.folder + " ma w pliku " + kMarker + " porę roku " +
                       seasonWordOf(problem.season) +
                       ", a zestaw tej pory roku leży już w folderze " + problem.folders.front() +
                       ". Jeśli to zestaw pory roku " + seasonWordOf(problem.folderSeason) +
                       ", zapisz w ostatnim wierszu jego pliku " + kMarker + " porę roku " +
                       markerLine(problem.folderSeason) + "; jeśli to drugi zestaw pory roku " +
                       seasonWordOf(problem.season) + ", przenieś go poza ten katalog";
            }
            return "Folder " + problem.folder + " ma w pliku " + kMarker + " porę roku " +
                   seasonWordOf(problem.season) + ", więc powinien się nazywać " +
                   problem.expected + ". Jeśli to zestaw pory roku " +
                   seasonWordOf(problem.season) + ", zmień nazwę folderu " + problem.folder +
                   " na " + problem.expected +
                   "; jeśli nie, zapisz w ostatnim wierszu jego pliku " + kMarker + " " +
                   seasonOfTheSet(problem.folderSeason);
        case StateProblem::Kind::SeveralFolders: {
            std::string folders;
            for (const std::string& folder : problem.folders) {
                folders += (folders.empty() ? "" : ", ") + folder;
            }
            // Each of them holds a set of this season: which one stays is the player's choice.
            const std::string parked = switching::parkedFolderName(problem.season);
            const auto active = std::find_if(
                problem.folders.begin(), problem.folders.end(),
                [](const std::string& folder) { return switching::isActiveFolderName(folder); });
            return "Pora roku " + seasonWordOf(problem.season) +
                   " ma więcej niż jeden folder: " + folders +
                   ". Porównaj te zestawy i zostaw jeden z nich" +
                   (active != problem.folders.end()
                        ? ": aktywny w folderze " + *active + " albo odłożony w folderze " + parked
                        : " w folderze " + parked) +
                   "; pozostałe przenieś poza ten katalog";
        }
        case StateProblem::Kind::Unreachable:
            if (problem.expected.empty()) {
                return "Folderu " + problem.folder +
                       " nie wybierze żadna pora roku. Przenieś go poza ten katalog albo zmień "
                       "jego nazwę na " +
                       parkedNames() + ", jeśli to zestaw tej pory roku";
            }
            return "Folderu " + problem.folder + " nie wybierze żadna pora roku (jego plik " +
                   kMarker + " podaje porę roku " + seasonWordOf(problem.season) +
                   "; zestaw tej pory roku powinien leżeć w folderze " + problem.expected +
                   "). Zmień nazwę folderu " + problem.folder + " na " + problem.expected +
                   " albo przenieś go poza ten katalog";
        case StateProblem::Kind::SetInUse:
            return "Folder " + problem.folder +
                   " jest w użyciu: " + holdersDo(problem.holders, "w tym folderze", "w nim") +
                   ". " + closeThem(problem.holders) + " przed zmianą pory roku";
        case StateProblem::Kind::LinkedSet:
            return linkedSet(problem.folder) +
                   ", więc zmiana pory roku, która zmieniałaby jego nazwę, zostanie odrzucona. " +
                   kUseTheLinuxPrograms;
        case StateProblem::Kind::NamesDifferInCase:
            return namesDifferInCase("Foldery", problem.folders) +
                   ", więc zmiana pory roku, która zmieniałaby nazwę jednego z nich, zostanie "
                   "odrzucona. " +
                   kKeepOneSpelling;
    }
    return {};
}

std::string refusal(const Refusal& refusal, std::string_view markerFailure, ChosenBy chosenBy) {
    switch (refusal.kind) {
        case Refusal::Kind::AnotherSwapRunning:
            return "W katalogu " + refusal.directory +
                   " trwa już inna zmiana zestawu tekstur. Poczekaj, aż się skończy";
        case Refusal::Kind::LookNotEnding:
            return "Inny program od kilku sekund odczytuje stan zestawów tekstur w katalogu " +
                   refusal.directory +
                   ", więc nic nie zostało zmienione. Zamknij go (albo poczekaj, aż skończy) i "
                   "spróbuj ponownie";
        case Refusal::Kind::LockFailed:
            return folderFailure(*refusal.error, refusal.directory, refusal.folder);
        case Refusal::Kind::PathTooLong: {
            std::string message =
                "Ścieżka katalogu symulatora " + refusal.directory + " jest za długa (" +
                counted(refusal.directoryLength, "znak", "znaki", "znaków") +
                "): " + refusal.folder + " miałby w nim ścieżkę długości " +
                std::to_string(refusal.pathLength) + " znaków, a system pozwala najwyżej na " +
                std::to_string(refusal.longest);
            const std::size_t nameLength = refusal.pathLength - refusal.directoryLength;
            if (nameLength < refusal.longest) {
                message +=
                    ". Przenieś symulator razem z folderami tekstur do folderu, którego ścieżka "
                    "ma najwyżej " +
                    counted(refusal.longest - nameLength, "znak", "znaki", "znaków");
            } else if (!refusal.marker.empty()) {
                // No folder is short enough: the name is the marker's value, too long a word.
                message += ". " + writeSeason(refusal.marker, {});
            }
            return message;
        }
        case Refusal::Kind::NoActiveSet:
            return "W katalogu symulatora " + refusal.directory + " nie ma folderu " + kActive +
                   " ani folderu " + refusal.folder + " z wybraną porą roku. " +
                   chooseOrPlace(refusal.folder, chosenBy);
        case Refusal::Kind::ActiveIsNotAFolder:
        case Refusal::Kind::SetIsNotAFolder: {
            const bool active = refusal.kind == Refusal::Kind::ActiveIsNotAFolder;
            return "W katalogu symulatora " + refusal.directory + " " +
                   notAFolder(refusal.folder, refusal.brokenLink) + " z zestawem tekstur. " +
                   moveAway(refusal.brokenLink, !active) + " i spróbuj ponownie";
        }
        case Refusal::Kind::LinkedSet:
            return "W katalogu symulatora " + refusal.directory + " " + linkedSet(refusal.folder) +
                   ", więc nic nie zostało zmienione. " + kUseTheLinuxPrograms;
        case Refusal::Kind::NamesDifferInCase:
            return "W katalogu symulatora " + refusal.directory + " " +
                   namesDifferInCase("foldery", refusal.folders) +
                   ", więc nic nie zostało zmienione. " + kKeepOneSpelling + " i spróbuj ponownie";
        case Refusal::Kind::ChosenMissing:
            return "Nie ma folderu " + refusal.folder + " z wybraną porą roku. " +
                   chooseOrPlace(refusal.folder, chosenBy);
        case Refusal::Kind::UnreadableMarker:
            if (!markerFailure.empty()) {
                return std::string(markerFailure);
            }
            return fileError(*refusal.error, refusal.marker) + ". " +
                   readFailureStep(*refusal.error, refusal.marker, {});
        case Refusal::Kind::UnusableMarkerValue:
            return unusableValue(refusal.marker, refusal.value) + ". " +
                   markerValueStep(refusal.marker, refusal.value, {});
        case Refusal::Kind::SetInUse:
            return setInUse(refusal, "spróbuj ponownie");
    }
    return {};
}

std::string failure(const SwapFailure& failure, std::string_view retryAdvice) {
    const RenameFailure& step = failure.failure;
    std::string text = renameFailed(step);
    const std::string advice = adviceFor(step, failure.directory, retryAdvice);
    // Where a folder is left to rename by hand, that is the step.
    const std::string nextStep =
        advice.empty() && !step.strandedAt ? retryStep(step, retryAdvice) : advice;
    if (failure.step != SwapFailure::Step::Activate) {
        text += step.strandedAt ? ". " + manualFix(step, failure.directory)
                                : ". Nic nie zostało zmienione";
        return text + nextStep;
    }
    if (step.strandedAt) {
        text += ". " + manualFix(step, failure.directory);
    }
    if (!failure.restore) {
        return text + ". Przywrócono poprzedni zestaw tekstur" + nextStep;
    }
    const RenameFailure& restore = *failure.restore;
    text += ". Nie udało się też przywrócić poprzedniego zestawu (" + renameReason(restore) + ")";
    if (restore.strandedAt) {
        return text + ". " + manualFix(restore, failure.directory) + advice;
    }
    return text + ": leży on teraz w folderze " + failure.parkedPath +
           ". Zmień ręcznie nazwę tego folderu na " + failure.activePath + advice;
}

std::string questionStep(const switching::Confirmation& confirmation) {
    using Question = switching::Confirmation::Question;
    switch (confirmation.question) {
        case Question::ActivateWithoutActiveSet:
            return {};
        case Question::ActivateMismatchedSet: {
            const MarkerReading& marker = confirmation.chosenMarker;
            if (marker.kind == MarkerReading::Kind::Unreadable) {
                return readFailureStep(*marker.error, confirmation.marker, confirmation.chosenKey);
            }
            if (marker.kind == MarkerReading::Kind::Missing) {
                return "Jeśli to zestaw pory roku " + seasonWordOf(confirmation.chosenKey) +
                       ", utwórz w folderze " + confirmation.folder + " plik " + kMarker +
                       " z jednym wierszem: " + markerLine(confirmation.chosenKey);
            }
            return "Jeśli to zestaw pory roku " + seasonWordOf(confirmation.chosenKey) +
                   ", zapisz w ostatnim wierszu pliku " + confirmation.marker + " porę roku " +
                   markerLine(confirmation.chosenKey);
        }
        case Question::ParkUnderUnknownSeason:
            return writeSeason(confirmation.marker, {});
        case Question::ParkUnderCollisionName:
            return "Sprawdź zestawy w folderach " + confirmation.active + " i " +
                   confirmation.taken +
                   ": ten, który nie jest zestawem swojej pory roku, popraw albo przenieś w inne "
                   "miejsce";
    }
    return {};
}

std::string concern(const switching::Confirmation& confirmation) {
    using Question = switching::Confirmation::Question;
    switch (confirmation.question) {
        case Question::ActivateWithoutActiveSet:
            return "W katalogu symulatora " + confirmation.directory +
                   " nie ma aktywnego zestawu tekstur (folderu " + kActive + ")";
        case Question::ActivateMismatchedSet: {
            const MarkerReading& marker = confirmation.chosenMarker;
            const std::string file = "Plik " + confirmation.marker;
            switch (marker.kind) {
                case MarkerReading::Kind::Missing:
                    return noMarkerIn(confirmation.folder) + onceActive(false) + kCannotPark;
                case MarkerReading::Kind::Unreadable:
                    return fileError(*marker.error, confirmation.marker) + onceActive(true) +
                           kCannotPark;
                case MarkerReading::Kind::Unusable:
                    return file + " podaje nieprawidłową porę roku " + quoted(marker.value) +
                           onceActive(false) + kCannotPark;
                case MarkerReading::Kind::Season:
                case MarkerReading::Kind::OtherValue:
                    return file + " podaje porę roku " + quoted(marker.value) + ", a nie " +
                           seasonWordOf(confirmation.chosenKey) + onceActive(false) +
                           "odłoży go do folderu " + switching::parkedFolderName(marker.value) +
                           ", a nie z powrotem do " + confirmation.folder;
            }
            return {};
        }
        case Question::ParkUnderUnknownSeason:
            return "Plik " + confirmation.marker + " podaje porę roku " +
                   quoted(confirmation.value) + ", której nie ma wśród pór roku Zmieniacza (" +
                   seasonValues() + "). Obecny zestaw tekstur zostałby odłożony do folderu " +
                   confirmation.folder + ", którego Zmieniacz nie będzie mógł później wybrać";
        case Question::ParkUnderCollisionName:
            return "Folder " + confirmation.taken +
                   " już istnieje, więc obecny zestaw tekstur zostałby odłożony do folderu " +
                   confirmation.folder + ", którego żadna pora roku nie wybierze";
    }
    return {};
}

}  // namespace texts
