// What both front ends say for each question and refusal of the switching core: the window asks
// or reports, zmien refuses and says what to fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/zmien_texts.h"
#include "switching/seasons.h"
#include "texts/texts.h"
#include "window/texts.h"

namespace {

using switching::Confirmation;
using switching::FileError;
using switching::FileOperation;
using switching::MarkerReading;
using switching::Refusal;
using switching::SwapResult;
using Question = Confirmation::Question;

// Directory that the helpers below stamp into each question, refusal and failure. The sentences
// quote it as it stands, trailing slash included, so expected texts contain "/gra/" verbatim.
const std::string kDirectory = "/gra/";

// Builds what reading a set's marker file gave. Only two kinds need more than the value: Season
// also gets its season looked up, and Unreadable gets an error. Missing and Unusable leave both at
// their defaults, and value stays empty unless the caller passes one.
MarkerReading reading(MarkerReading::Kind kind, std::string value = {}) {
    MarkerReading marker{.kind = kind, .value = std::move(value)};
    // The lookup comes after the value has been moved into marker, so it must read marker.value;
    // the parameter has been moved from by then and can't be relied on.
    if (kind == MarkerReading::Kind::Season) {
        marker.season = switching::seasonOfKey(marker.value);
    }
    // A fixed failure stands for the unreadable file: EIO with the words "Input/output error". The
    // sentences quote those words, and the code decides the advice, here to check the disk. Other
    // codes and their advice are covered by the ProblemTexts cases.
    if (kind == MarkerReading::Kind::Unreadable) {
        marker.error = FileError(FileOperation::ReadMarker, "/gra/textures_lato/!dontremove.txt",
                                 switching::errnoCode(EIO), "Input/output error");
    }
    return marker;
}

// Wraps a question as a declined swap, the form in which both front ends receive it: zmien turns
// it into a refusal, the window into a question. The argument is taken by value so that the
// directory and the chosen season can be filled in here. Each case built through it is therefore
// about choosing lato, and its expected text must advise on that season.
SwapResult asked(Confirmation confirmation) {
    confirmation.directory = kDirectory;
    // The season the user chose, as a key. The advice takes its season from here: a set in
    // textures_lato whose marker says zima is told to write „lato”.
    confirmation.chosenKey = "lato";
    return {.outcome = SwapResult::Outcome::Declined, .declined = confirmation};
}

// The question asked when the chosen set's marker doesn't lead back to the folder it came from.
// Folder and marker are fixed to lato's and only the reading varies. The chosen key is left empty
// here: asked() fills it, and a caller that goes round asked() must set it itself, as SeasonWords
// does.
Confirmation chosenSetReads(MarkerReading marker) {
    return {.question = Question::ActivateMismatchedSet,
            .folder = "textures_lato",
            .marker = "textures_lato/!dontremove.txt",
            .chosenMarker = std::move(marker)};
}

// Wraps a refusal as a swap result. Only refusal is set and declined stays empty, which is what
// makes the parameterised test below compare with window::swapMessage and not with questionText.
SwapResult refused(Refusal refusal) {
    refusal.directory = kDirectory;
    return {.outcome = SwapResult::Outcome::Refused, .refusal = refusal};
}

// Parking the active set as textures_zima failed with this answer.
SwapResult parkingFailed(switching::RenameResult answer) {
    // Here neither declined nor refusal is set, only failure, so both front ends must build their
    // sentence from the failed step, the two names and the system's answer. The step is Park, the
    // first rename of a swap, hence "Nic nie zostało zmienione" in the expected texts.
    return {.outcome = SwapResult::Outcome::Failed,
            .failure = switching::SwapFailure{
                .step = switching::SwapFailure::Step::Park,
                .directory = kDirectory,
                .failure = {.fromName = "textures", .toName = "textures_zima", .result = answer}}};
}
// Windows error numbers, wrapped so that they stay apart from errno values: the same number means
// different things in the two sets. Number 5, access denied, leads to the advice about rights to
// the directory.
const switching::SystemCode kWin32AccessDenied = switching::win32Code(5);
// Number 32 means that another process holds the file or folder open, so the advice is to close
// the simulator and try again.
const switching::SystemCode kWin32SharingViolation = switching::win32Code(32);
// Number 267 says that the directory name is invalid. Together with the status HiddenInTheWay it
// leads to the advice to look, with a Linux command, at what lies under the target name.
const switching::SystemCode kWin32Directory = switching::win32Code(267);

// One row of the table: a result of the core and the exact words each front end must make of it.
// Texts are compared whole, so a changed comma in a sentence has to be changed here too.
struct Case {
    // Also becomes the last part of the test's name, so it has to be unique within the table and
    // made of ASCII letters, digits and underscores, as GoogleTest demands.
    const char* name;
    SwapResult result;
    std::string zmien;           // refusedText
    // The two front ends share the finding and differ in the next step: for a question the window
    // ends with what "Nie" does and how to mend the set, while zmien says that nothing was changed
    // and points to the window, where the question can be answered.
    std::string window;          // questionText for a question, swapMessage for a refusal
    // Left empty, it means that the date changes nothing, and the test then expects the zmien text
    // again. Only the two cases of a missing chosen set fill it, because "choose another season"
    // is no help to someone who wrote auto.
    std::string zmienAuto = {};  // refusedText when the date chose the season, where it differs
};

// GoogleTest finds this overload through the argument's namespace and uses it in its messages.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& item, std::ostream* out) {
    *out << item.name;
}

// Every file and folder name a window's text holds ("textures_lato (2)", "!dontremove.txt",
// "textures_lato/!dontremove.txt") stays whole on one line as the message boxes wrap it, at any
// width that holds the name, the window's among them: the wrap breaks at spaces only, and at none
// inside a name.
void expectNamesWhole(const std::string& text, std::vector<std::string> names) {
    // The marker file's bare name is checked with whatever the caller lists, which is why names is
    // taken by value.
    names.push_back(std::string(switching::kMarkerFile));
    // A copy in which the text's own line breaks count as spaces, used only to ask whether a name
    // occurs at all. A name with a space in it, such as "textures_lato (2)", is found even if the
    // text itself breaks inside it. The wrapped text then lacks the whole name and the check
    // fails, where a search of the plain text would have skipped it.
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    // Each character as wide as the next, a Polish letter one: widths in characters.
    const auto width = [](std::string_view line) {
        return static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // The widths run from narrower than some names to wider than them.
    // "textures_lato/!dontremove.txt" takes 29 characters, so at 24 columns it can't fit and must
    // still come out unbroken, while at 31 it fits with two to spare. "textures_lato (2)", 17
    // characters with a space inside, fits at each width.
    for (const int columns : {24, 31, 40, 57, 70}) {
        const std::string wrapped = platform::wrappedAtSpaces(text, columns, width, false);
        for (const std::string& name : names) {
            // Fields that a case leaves unset arrive here as empty strings, and a listed name need
            // not occur in the sentence; both are skipped. An empty name would otherwise be found
            // in the first line and prove nothing.
            if (name.empty() || shown.find(name) == std::string::npos) {
                continue;
            }
            bool whole = false;
            // Walks the wrapped text line by line. For "ab\ncd" the lines are 0 to 2 and 3 to 5,
            // then start becomes 6, past the size of 5, and the loop ends. The comparison is <= so
            // that an empty text still counts as one empty line.
            for (std::size_t start = 0; start <= wrapped.size();) {
                // The last line has no newline after it: find returns npos, which min cuts down to
                // the end of the text. Without that, end + 1 would wrap round to 0 and the loop
                // would start over.
                const std::size_t end = std::min(wrapped.find('\n', start), wrapped.size());
                // The search is confined to a single line, so a name split over two lines isn't
                // found. Once a line holds the complete name, whole stays true for the rest of the
                // walk.
                whole = whole || wrapped.substr(start, end - start).find(name) != std::string::npos;
                start = end + 1;
            }
            EXPECT_TRUE(whole) << name << " broken at " << columns << " columns:\n" << wrapped;
        }
    }
}

// Adds nothing to the fixture; it exists to give the table of cases its parameter type and the
// tests their name.
class FrontEndTexts : public testing::TestWithParam<Case> {};

// Runs one row through both front ends: zmien twice, for a season named by the user and for one
// picked by the date, and the window once. The window's text is then wrapped at several widths to
// see that no file or folder name is torn.
TEST_P(FrontEndTexts, SayWhatTheCoreFound) {
    const Case& item = GetParam();
    EXPECT_EQ(zmien::refusedText(item.result), item.zmien);
    // The fallback to item.zmien makes this a check for the other rows too: a result whose advice
    // has nothing to do with the choice of season must read the same when the date made it.
    EXPECT_EQ(zmien::refusedText(item.result, texts::ChosenBy::Date),
              item.zmienAuto.empty() ? item.zmien : item.zmienAuto);
    // The window words a question and an answer through different functions. A declined
    // confirmation goes to questionText, which takes the bare Confirmation; refusals and failed
    // renames go to swapMessage, which takes the whole result.
    EXPECT_EQ(item.result.declined ? window::questionText(*item.result.declined)
                                   : window::swapMessage(item.result),
              item.window);
    std::vector<std::string> names;
    if (item.result.declined) {
        // This local hides the helper function asked() within the block; here it is the question
        // itself.
        const Confirmation& asked = *item.result.declined;
        // The names a question can put into its sentence. The last is the folder the next swap
        // would use for the chosen set: a marker that says zima gives textures_zima, which no
        // other field holds. Values that don't end up in the sentence give names that
        // expectNamesWhole skips.
        names = {asked.folder, asked.marker, asked.taken,
                 switching::parkedFolderName(asked.chosenMarker.value)};
    }
    // The helpers set either a question or a refusal, so this assignment doesn't discard names
    // gathered above. For a failed rename neither applies and names stays empty.
    if (item.result.refusal) {
        names = {item.result.refusal->folder, item.result.refusal->marker};
    }
    // Only the window's text is checked for wrapping, because it is the one shown in a message
    // box.
    expectNamesWhole(item.window, names);
}

// The system's words are passed in and not looked up, so the expected sentence doesn't depend on
// the language or the C library of the machine that runs the tests. The texts quote them after the
// colon, and EACCES brings the advice about access to the directory.
const FileError kLockDenied(FileOperation::LockFolder, "/gra/", switching::errnoCode(EACCES),
                            "Permission denied");

// Questions come first, then refusals, with the failed renames among them. PathTooLong shows a
// derived number: the directory has 250 characters and the full path 275, so 25 are added to it;
// with a limit of 259 the directory may have at most 259 - 25 = 234, the number the sentence
// gives. Folder names are quoted as they lie on disk, "Textures" with its capital included. The
// zmien texts carry no closing full stop.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrontEndTexts,
    testing::Values(
        Case{"NoActiveSet_Asked",
             asked({.question = Question::ActivateWithoutActiveSet,
                    .yesIsDefault = true,
                    .folder = "textures_lato"}),
             "W katalogu symulatora /gra/ nie ma aktywnego zestawu tekstur (folderu "
             "textures). Nic nie zostało zmienione",
             "W katalogu symulatora /gra/ nie ma aktywnego zestawu tekstur (folderu "
             "textures). Czy zrobić aktywnym wybrany zestaw z folderu textures_lato?"},
        Case{"ChosenSetOfAnotherSeason",
             asked(chosenSetReads(reading(MarkerReading::Kind::Season, "zima"))),
             "Plik textures_lato/!dontremove.txt podaje porę roku „zima”, a nie lato: "
             "gdy ten zestaw będzie aktywny, następna zmiana odłoży go do folderu "
             "textures_zima, a nie z powrotem do textures_lato. Nic nie zostało "
             "zmienione. Jeśli to zestaw pory roku lato, zapisz w ostatnim wierszu "
             "pliku textures_lato/!dontremove.txt porę roku „lato”. Możesz też zmienić "
             "porę roku w oknie Zmieniacza: zapyta o to i po odpowiedzi „Tak” zmieni zestaw",
             "Plik textures_lato/!dontremove.txt podaje porę roku „zima”, a nie lato: "
             "gdy ten zestaw będzie aktywny, następna zmiana odłoży go do folderu "
             "textures_zima, a nie z powrotem do textures_lato. Czy mimo to zrobić "
             "aktywnym zestaw z folderu textures_lato?\n\n„Nie” niczego nie zmienia. "
             "Jeśli to zestaw pory roku lato, zapisz w ostatnim wierszu pliku "
             "textures_lato/!dontremove.txt porę roku „lato”."},
        Case{"ChosenSetWithoutMarker", asked(chosenSetReads(reading(MarkerReading::Kind::Missing))),
             "W folderze textures_lato nie ma pliku !dontremove.txt: gdy ten zestaw "
             "będzie aktywny, następna zmiana nie będzie mogła go odłożyć. Nic "
             "nie zostało zmienione. Jeśli to zestaw pory roku lato, utwórz w "
             "folderze textures_lato plik !dontremove.txt z jednym wierszem: „lato”. "
             "Możesz też zmienić porę roku w oknie Zmieniacza: zapyta o to i po "
             "odpowiedzi „Tak” zmieni zestaw",
             "W folderze textures_lato nie ma pliku !dontremove.txt: gdy ten zestaw "
             "będzie aktywny, następna zmiana nie będzie mogła go odłożyć. Czy mimo "
             "to zrobić aktywnym zestaw z folderu textures_lato?\n\n„Nie” niczego nie "
             "zmienia. Jeśli to zestaw pory roku lato, utwórz w folderze textures_lato "
             "plik !dontremove.txt z jednym wierszem: „lato”."},
        Case{"ChosenSetWithUnusableMarker",
             asked(chosenSetReads(reading(MarkerReading::Kind::Unusable, "a/b"))),
             "Plik textures_lato/!dontremove.txt podaje nieprawidłową porę roku "
             "„a/b”: gdy ten zestaw będzie aktywny, następna zmiana nie będzie mogła "
             "go odłożyć. Nic nie zostało zmienione. Jeśli to zestaw pory roku "
             "lato, zapisz w ostatnim wierszu pliku textures_lato/!dontremove.txt "
             "porę roku „lato”. Możesz też zmienić porę roku w oknie Zmieniacza: "
             "zapyta o to i po odpowiedzi „Tak” zmieni zestaw",
             "Plik textures_lato/!dontremove.txt podaje nieprawidłową porę roku "
             "„a/b”: gdy ten zestaw będzie aktywny, następna zmiana nie będzie mogła "
             "go odłożyć. Czy mimo to zrobić aktywnym zestaw z folderu "
             "textures_lato?\n\n„Nie” niczego nie zmienia. Jeśli to zestaw pory roku "
             "lato, zapisz w ostatnim wierszu pliku textures_lato/!dontremove.txt "
             "porę roku „lato”."},
        Case{"ChosenSetWithUnreadableMarker",
             asked(chosenSetReads(reading(MarkerReading::Kind::Unreadable))),
             "Nie można odczytać pliku textures_lato/!dontremove.txt: Input/output "
             "error. Gdy ten zestaw będzie aktywny, następna zmiana nie będzie mogła "
             "go odłożyć. Nic nie zostało zmienione. Sprawdź dysk i spróbuj "
             "ponownie; jeśli pliku nadal nie da się odczytać, usuń go i utwórz na "
             "nowo z jednym wierszem: „lato”",
             "Nie można odczytać pliku textures_lato/!dontremove.txt: Input/output "
             "error. Gdy ten zestaw będzie aktywny, następna zmiana nie będzie mogła "
             "go odłożyć. Czy mimo to zrobić aktywnym zestaw z folderu "
             "textures_lato?\n\n„Nie” niczego nie zmienia. Sprawdź dysk i spróbuj "
             "ponownie; jeśli pliku nadal nie da się odczytać, usuń go i utwórz na "
             "nowo z jednym wierszem: „lato”."},
        Case{"ActiveMarkerOfNoSeason",
             asked({.question = Question::ParkUnderUnknownSeason,
                    .folder = "textures_snieg",
                    .marker = "textures/!dontremove.txt",
                    .value = "snieg"}),
             "Plik textures/!dontremove.txt podaje porę roku „snieg”, której nie ma "
             "wśród pór roku Zmieniacza („wiosna”, „lato”, „jesien”, „zima”). Obecny zestaw "
             "tekstur zostałby odłożony do folderu textures_snieg, którego Zmieniacz "
             "nie będzie mógł później wybrać. Nic nie zostało zmienione. Zapisz "
             "w ostatnim wierszu pliku textures/!dontremove.txt porę roku tego "
             "zestawu („wiosna”, „lato”, „jesien”, „zima”). Możesz też zmienić porę "
             "roku w oknie Zmieniacza: zapyta o to i po odpowiedzi „Tak” zmieni zestaw",
             "Plik textures/!dontremove.txt podaje porę roku „snieg”, której nie ma "
             "wśród pór roku Zmieniacza („wiosna”, „lato”, „jesien”, „zima”). Obecny zestaw "
             "tekstur zostałby odłożony do folderu textures_snieg, którego Zmieniacz "
             "nie będzie mógł później wybrać. Czy mimo to kontynuować?\n\n„Nie” "
             "niczego nie zmienia. Zapisz w ostatnim wierszu pliku "
             "textures/!dontremove.txt porę roku tego zestawu („wiosna”, „lato”, "
             "„jesien”, „zima”)."},
        Case{"CollisionName",
             asked({.question = Question::ParkUnderCollisionName,
                    .folder = "textures_zima (2)",
                    .taken = "textures_zima",
                    .active = "Textures"}),
             "Folder textures_zima już istnieje, więc obecny zestaw tekstur zostałby "
             "odłożony do folderu textures_zima (2), którego żadna pora roku nie "
             "wybierze. Nic nie zostało zmienione. Sprawdź zestawy w folderach "
             "Textures i textures_zima: ten, który nie jest zestawem swojej pory "
             "roku, popraw albo przenieś w inne miejsce. Możesz też zmienić porę roku "
             "w oknie Zmieniacza: zapyta o to i po odpowiedzi „Tak” zmieni zestaw",
             "Folder textures_zima już istnieje, więc obecny zestaw tekstur zostałby "
             "odłożony do folderu textures_zima (2), którego żadna pora roku nie "
             "wybierze. Czy mimo to kontynuować?\n\n„Nie” niczego nie zmienia. "
             "Sprawdź zestawy w folderach Textures i textures_zima: ten, który nie "
             "jest zestawem swojej pory roku, popraw albo przenieś w inne miejsce."},
        Case{"AnotherSwapRunning", refused({.kind = Refusal::Kind::AnotherSwapRunning}),
             "W katalogu /gra/ trwa już inna zmiana zestawu tekstur. Poczekaj, aż się "
             "skończy",
             "W katalogu /gra/ trwa już inna zmiana zestawu tekstur. Poczekaj, aż się "
             "skończy"},
        Case{"LockFailed", refused({.kind = Refusal::Kind::LockFailed, .error = kLockDenied}),
             "Nie można zablokować katalogu /gra/ na czas zmiany (żeby dwie zmiany "
             "nie trwały naraz): Permission denied. Sprawdź, czy masz dostęp "
             "do tego katalogu, i spróbuj ponownie",
             "Nie można zablokować katalogu /gra/ na czas zmiany (żeby dwie zmiany "
             "nie trwały naraz): Permission denied. Sprawdź, czy masz dostęp "
             "do tego katalogu, i spróbuj ponownie"},
        Case{"PathTooLong",
             refused({.kind = Refusal::Kind::PathTooLong,
                      .folder = "textures_jesien",
                      .directoryLength = 250,
                      .pathLength = 275,
                      .longest = 259}),
             "Ścieżka katalogu symulatora /gra/ jest za długa (250 znaków): "
             "textures_jesien miałby w nim ścieżkę długości 275 znaków, a system "
             "pozwala najwyżej na 259. Przenieś symulator razem z folderami tekstur do folderu, "
             "którego ścieżka ma najwyżej 234 znaki",
             "Ścieżka katalogu symulatora /gra/ jest za długa (250 znaków): "
             "textures_jesien miałby w nim ścieżkę długości 275 znaków, a system "
             "pozwala najwyżej na 259. Przenieś symulator razem z folderami tekstur do folderu, "
             "którego ścieżka ma najwyżej 234 znaki"},
        Case{"NoActiveSetNorChosen",
             refused({.kind = Refusal::Kind::NoActiveSet, .folder = "textures_lato"}),
             "W katalogu symulatora /gra/ nie ma folderu textures ani folderu "
             "textures_lato z wybraną porą roku. Połóż zestaw tej pory roku w "
             "folderze textures_lato albo wybierz inną porę roku",
             "W katalogu symulatora /gra/ nie ma folderu textures ani folderu "
             "textures_lato z wybraną porą roku. Połóż zestaw tej pory roku w "
             "folderze textures_lato albo wybierz inną porę roku",
             "W katalogu symulatora /gra/ nie ma folderu textures ani folderu "
             "textures_lato z wybraną porą roku. Tę porę roku wybrała data: połóż jej "
             "zestaw w folderze textures_lato albo zamiast auto podaj w poleceniu porę "
             "roku, której zestaw masz"},
        Case{"TexturesIsAFile",
             refused({.kind = Refusal::Kind::ActiveIsNotAFolder, .folder = "Textures"}),
             "W katalogu symulatora /gra/ Textures jest plikiem, a nie folderem z "
             "zestawem tekstur. Przenieś ten plik w inne miejsce i spróbuj ponownie",
             "W katalogu symulatora /gra/ Textures jest plikiem, a nie folderem z "
             "zestawem tekstur. Przenieś ten plik w inne miejsce i spróbuj ponownie"},
        Case{"ChosenSetIsABrokenLink",
             refused({.kind = Refusal::Kind::SetIsNotAFolder,
                      .folder = "textures_lato",
                      .brokenLink = true}),
             "W katalogu symulatora /gra/ textures_lato jest zepsutym dowiązaniem "
             "(prowadzi do czegoś, czego nie ma), a nie folderem z zestawem tekstur. "
             "Przenieś to dowiązanie w inne miejsce albo zmień jego nazwę i spróbuj "
             "ponownie",
             "W katalogu symulatora /gra/ textures_lato jest zepsutym dowiązaniem "
             "(prowadzi do czegoś, czego nie ma), a nie folderem z zestawem tekstur. "
             "Przenieś to dowiązanie w inne miejsce albo zmień jego nazwę i spróbuj "
             "ponownie"},
        Case{"ChosenMissing",
             refused({.kind = Refusal::Kind::ChosenMissing, .folder = "textures_lato"}),
             "Nie ma folderu textures_lato z wybraną porą roku. Połóż zestaw tej pory "
             "roku w folderze textures_lato albo wybierz inną porę roku",
             "Nie ma folderu textures_lato z wybraną porą roku. Połóż zestaw tej pory "
             "roku w folderze textures_lato albo wybierz inną porę roku",
             "Nie ma folderu textures_lato z wybraną porą roku. Tę porę roku wybrała data: "
             "połóż jej zestaw w folderze textures_lato albo zamiast auto podaj w "
             "poleceniu porę roku, której zestaw masz"},
        Case{"LinkedSet", refused({.kind = Refusal::Kind::LinkedSet, .folder = "textures_lato"}),
             "W katalogu symulatora /gra/ textures_lato jest dowiązaniem do folderu, "
             "który leży gdzie indziej. Program dla Windows uruchomiony w Wine nie "
             "zmienia nazwy takiego zestawu: Wine przeniósłby na jego miejsce folder, "
             "do którego prowadzi dowiązanie, a samo dowiązanie zostałoby zepsute, "
             "więc nic nie zostało zmienione. Zmieniaj porę roku linuksowym programem "
             "zmieniacz albo zmien: każdy z nich zmienia nazwę samego dowiązania",
             "W katalogu symulatora /gra/ textures_lato jest dowiązaniem do folderu, "
             "który leży gdzie indziej. Program dla Windows uruchomiony w Wine nie "
             "zmienia nazwy takiego zestawu: Wine przeniósłby na jego miejsce folder, "
             "do którego prowadzi dowiązanie, a samo dowiązanie zostałoby zepsute, "
             "więc nic nie zostało zmienione. Zmieniaj porę roku linuksowym programem "
             "zmieniacz albo zmien: każdy z nich zmienia nazwę samego dowiązania"},
        Case{"NamesDifferInCase",
             refused({.kind = Refusal::Kind::NamesDifferInCase,
                      .folder = "textures_lato",
                      .folders = {"textures_LATO", "textures_Lato", "textures_lato"}}),
             "W katalogu symulatora /gra/ foldery textures_LATO, textures_Lato i "
             "textures_lato mają nazwy, które różnią się tylko wielkością liter: to "
             "osobne zestawy, a Windows (i symulator w Wine) widzi je jako jeden "
             "folder, więc nic nie zostało zmienione. Zostaw jeden z tych folderów, a "
             "pozostałe przenieś poza ten katalog albo zmień ich nazwy i spróbuj "
             "ponownie",
             "W katalogu symulatora /gra/ foldery textures_LATO, textures_Lato i "
             "textures_lato mają nazwy, które różnią się tylko wielkością liter: to "
             "osobne zestawy, a Windows (i symulator w Wine) widzi je jako jeden "
             "folder, więc nic nie zostało zmienione. Zostaw jeden z tych folderów, a "
             "pozostałe przenieś poza ten katalog albo zmień ich nazwy i spróbuj "
             "ponownie"},
        // Wine's access denied is the Unix refusal of rights alone.
        Case{"RenameDeniedUnderWine",
             parkingFailed({switching::RenameResult::Status::Failed, kWin32AccessDenied,
                            "Access denied"}),
             "Nie udało się zmienić nazwy folderu textures na textures_zima: Access "
             "denied. Nic nie zostało zmienione. Nie masz uprawnień do zmian w "
             "katalogu /gra/: zmień uprawnienia albo uruchom program jako właściciel "
             "tego katalogu",
             "Nie udało się zmienić nazwy folderu textures na textures_zima: Access "
             "denied. Nic nie zostało zmienione. Nie masz uprawnień do zmian w "
             "katalogu /gra/: zmień uprawnienia albo uruchom program jako właściciel "
             "tego katalogu"},
        // A sharing violation is a program holding the set, never a protected folder.
        Case{"RenameSharingViolation",
             parkingFailed({switching::RenameResult::Status::InUse, kWin32SharingViolation,
                            "Sharing violation"}),
             "Nie udało się zmienić nazwy folderu textures na textures_zima: Sharing "
             "violation. Nic nie zostało zmienione. Pliki tego zestawu są otwarte w "
             "innym programie albo jego folder jest folderem roboczym innego "
             "programu: zamknij symulator (i inne programy, które mogą go używać) i uruchom zmien "
             "ponownie",
             "Nie udało się zmienić nazwy folderu textures na textures_zima: Sharing "
             "violation. Nic nie zostało zmienione. Pliki tego zestawu są otwarte w "
             "innym programie albo jego folder jest folderem roboczym innego "
             "programu: zamknij symulator (i inne programy, które mogą go używać) i naciśnij "
             "„Działaj” ponownie"},
        Case{"RenameOntoAnItemWineHides",
             parkingFailed({switching::RenameResult::Status::HiddenInTheWay, kWin32Directory,
                            "The directory name is invalid"}),
             "Nie udało się zmienić nazwy folderu textures na textures_zima: The "
             "directory name is invalid. Nic nie zostało zmienione. Pod nazwą "
             "textures_zima może leżeć coś, czego Wine nie pokazuje programom dla "
             "Windows, np. dowiązanie prowadzące donikąd. Sprawdź to linuksowym "
             "poleceniem zmien stan w katalogu symulatora (albo ls -l), przenieś w "
             "inne miejsce to, co tam leży, i uruchom zmien ponownie",
             "Nie udało się zmienić nazwy folderu textures na textures_zima: The "
             "directory name is invalid. Nic nie zostało zmienione. Pod nazwą "
             "textures_zima może leżeć coś, czego Wine nie pokazuje programom dla "
             "Windows, np. dowiązanie prowadzące donikąd. Sprawdź to linuksowym "
             "poleceniem zmien stan w katalogu symulatora (albo ls -l), przenieś w "
             "inne miejsce to, co tam leży, i naciśnij „Działaj” ponownie"},
        Case{"UnusableActiveMarker",
             refused({.kind = Refusal::Kind::UnusableMarkerValue,
                      .marker = "textures/!dontremove.txt",
                      .value = "a/b"}),
             "Plik textures/!dontremove.txt podaje nieprawidłową porę roku: „a/b”. "
             "Zapisz w ostatnim wierszu pliku textures/!dontremove.txt porę roku tego "
             "zestawu („wiosna”, „lato”, „jesien”, „zima”)",
             "Plik textures/!dontremove.txt podaje nieprawidłową porę roku: „a/b”. "
             "Zapisz w ostatnim wierszu pliku textures/!dontremove.txt porę roku tego "
             "zestawu („wiosna”, „lato”, „jesien”, „zima”)"}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Every problem the state finder knows, each with the step that mends it; zmien stan and the
// window's list say the same.
struct ProblemCase {
    // Ends up in the test's name, under the same rules as Case::name: unique, and only letters,
    // digits and underscores.
    const char* name;
    // Filled only with the fields that this kind of problem uses; the rest keep their defaults. An
    // empty folderSeason means that the folder's name tells no season, as with the active set.
    switching::StateProblem problem;
    // The sentence without its closing full stop. The two listings add it, and the test appends it
    // when it looks for the sentence there.
    std::string text;
};

// Does for ProblemCase what the overload above does for Case: a failure names the row and doesn't
// dump its bytes.
void PrintTo(const ProblemCase& item, std::ostream* out) {
    *out << item.name;
}

// Builds the problem of a marker that couldn't be read. The code varies from case to case because
// it decides the advice: EIO says to check the disk, EBUSY and Windows error 32 to close the
// programs that use the file, EACCES to grant the right to read, and the program's own
// NotARegularFile to put a text file in its place. Empty words make the sentence fall back on the
// number, "błąd systemu 32".
switching::StateProblem unreadable(std::string folder, std::string folderSeason,
                                   switching::SystemCode code, std::string words) {
    // Composed before folder is moved into the result; taken afterwards it would be built from a
    // moved-from string. The error holds the full path under /gra/, while the sentence shows this
    // shorter one, relative to the simulator's directory.
    const std::string marker = folder + "/!dontremove.txt";
    return {.kind = switching::StateProblem::Kind::MarkerUnreadable,
            .folder = std::move(folder),
            .marker = marker,
            .error = FileError(FileOperation::ReadMarker, "/gra/" + marker, code, std::move(words)),
            .folderSeason = std::move(folderSeason)};
}

// As with FrontEndTexts, an empty fixture that carries the parameter type.
class ProblemTexts : public testing::TestWithParam<ProblemCase> {};

// Checks one problem in three places: the sentence alone, the output of zmien stan and the
// window's report. The last two must contain the very same sentence, each with its own indent or
// bullet in front, so wording can't drift apart between the front ends.
TEST_P(ProblemTexts, SayWhatIsWrongAndWhatToDo) {
    const ProblemCase& item = GetParam();
    EXPECT_EQ(texts::problem(item.problem), item.text);
    switching::FolderState state;
    state.problems = {item.problem};
    // One parked set makes this a state with something to list. With neither an active nor a
    // parked set the window's report turns into advice on where the program belongs, as the
    // StateReport test shows, and the sentence wouldn't be looked for in a list at all.
    state.parked = {{.folder = "textures_lato"}};
    // The leading newline and two spaces pin the sentence to the start of its own row, and the
    // full stop with a newline to its end, so a longer or merged sentence doesn't pass.
    EXPECT_NE(zmien::stateText("/gra/", state).find("\n  " + item.text + ".\n"), std::string::npos);
    const std::string report = window::stateReport(state, "/gra/", "Zmieniacz.exe");
    // Here only the start and the full stop are pinned; what follows the sentence in the window's
    // report is left open.
    EXPECT_NE(report.find("\n• " + item.text + "."), std::string::npos);
    std::vector<std::string> names = item.problem.folders;
    // The braces copy the fields into a temporary list that lives as long as the loop.
    // "textures_<pora roku>" is added because it is a name with a space inside, just what a wrap
    // at spaces could tear.
    for (const std::string& name : {item.problem.folder, item.problem.marker, item.problem.expected,
                                    std::string("textures_<pora roku>")}) {
        names.push_back(name);
    }
    // Adds the folder that belongs to the problem's season, as some kinds name it in the sentence
    // while leaving expected empty: SeveralFolders with zima speaks of textures_zima. Without a
    // season there is no such folder to ask for.
    if (!item.problem.season.empty()) {
        names.push_back(switching::parkedFolderName(item.problem.season));
    }
    // The whole report is wrapped, not just the sentence under test, so names in its surrounding
    // text have to survive too.
    expectNamesWhole(report, names);
}

using Problem = switching::StateProblem::Kind;
// The ending of the advice for a set whose folder tells no season: the active one is called
// textures, so the user is offered the whole list of seasons. A parked set gets its one season
// instead, as „wiosna” for textures_wiosna.
const std::string kAnySeason = "porą roku tego zestawu („wiosna”, „lato”, „jesien”, „zima”)";

// Several kinds appear more than once because the advice depends on more than the kind. A known
// folderSeason gives the exact word to write, an empty one the list of four. For WrongFolderName,
// a filled folders list means that the target name is taken, so the sentence drops the renaming.
// For SeveralFolders, an active set in the list may stay where it is, and is quoted in its own
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProblemTexts,
    testing::Values(
        ProblemCase{"NoActiveSet",
                    {.kind = Problem::NoActiveSet},
                    "Nie ma aktywnego zestawu tekstur (folderu textures). Wybierz porę roku: "
                    "folder jej zestawu dostanie nazwę textures"},
        ProblemCase{"LinkedSet",
                    {.kind = Problem::LinkedSet, .folder = "textures"},
                    "textures jest dowiązaniem do folderu, który leży gdzie indziej. Program dla "
                    "Windows uruchomiony w Wine nie zmienia nazwy takiego zestawu: Wine "
                    "przeniósłby na jego miejsce folder, do którego prowadzi dowiązanie, a samo "
                    "dowiązanie zostałoby zepsute, więc zmiana pory roku, która zmieniałaby jego "
                    "nazwę, zostanie odrzucona. Zmieniaj porę roku linuksowym programem zmieniacz "
                    "albo zmien: każdy z nich zmienia nazwę samego dowiązania"},
        ProblemCase{
            "NamesDifferInCase",
            {.kind = Problem::NamesDifferInCase, .folders = {"textures_Lato", "textures_lato"}},
            "Foldery textures_Lato i textures_lato mają nazwy, które różnią się tylko "
            "wielkością liter: to osobne zestawy, a Windows (i symulator w Wine) widzi je "
            "jako jeden folder, więc zmiana pory roku, która zmieniałaby nazwę jednego z "
            "nich, zostanie odrzucona. Zostaw jeden z tych folderów, a pozostałe przenieś "
            "poza ten katalog albo zmień ich nazwy"},
        ProblemCase{"ActiveIsAFile",
                    {.kind = Problem::ActiveIsNotAFolder, .folder = "textures"},
                    "textures jest plikiem, a nie folderem, więc nie ma aktywnego zestawu "
                    "tekstur. Przenieś ten plik w inne miejsce"},
        ProblemCase{"ActiveIsABrokenLink",
                    {.kind = Problem::ActiveIsNotAFolder, .folder = "textures", .brokenLink = true},
                    "textures jest zepsutym dowiązaniem (prowadzi do czegoś, czego nie ma), a nie "
                    "folderem, więc nie ma aktywnego zestawu tekstur. Przenieś to dowiązanie w "
                    "inne miejsce"},
        ProblemCase{"FileAtASetsName",
                    {.kind = Problem::SetIsNotAFolder, .folder = "textures_lato"},
                    "textures_lato jest plikiem, a nie folderem, i zajmuje miejsce zestawu "
                    "tekstur. Przenieś ten plik w inne miejsce albo zmień jego nazwę"},
        ProblemCase{"ParkedSetWithoutMarker",
                    {.kind = Problem::MarkerMissing,
                     .folder = "textures_wiosna",
                     .marker = "textures_wiosna/!dontremove.txt",
                     .folderSeason = "wiosna"},
                    "W folderze textures_wiosna nie ma pliku !dontremove.txt. Utwórz w nim plik "
                    "!dontremove.txt z jednym wierszem: „wiosna”"},
        ProblemCase{"ActiveSetWithoutMarker",
                    {.kind = Problem::MarkerMissing,
                     .folder = "textures",
                     .marker = "textures/!dontremove.txt"},
                    "W folderze textures nie ma pliku !dontremove.txt. Utwórz w nim plik "
                    "!dontremove.txt z jednym wierszem: " +
                        kAnySeason},
        ProblemCase{
            "MarkerReadFails",
            unreadable("textures_lato", "lato", switching::errnoCode(EIO), "Input/output error"),
            "Nie można odczytać pliku textures_lato/!dontremove.txt: Input/output error. "
            "Sprawdź dysk i spróbuj ponownie; jeśli pliku nadal nie da się odczytać, usuń "
            "go i utwórz na nowo z jednym wierszem: „lato”"},
        ProblemCase{"MarkerBusy",
                    unreadable("textures_lato", "lato", switching::errnoCode(EBUSY),
                               "Device or resource busy"),
                    "Nie można odczytać pliku textures_lato/!dontremove.txt: Device or resource "
                    "busy. Plik jest zajęty przez inny program: zamknij symulator (i inne "
                    "programy, które mogą go używać) i spróbuj ponownie"},
        ProblemCase{"MarkerHeldOnWindows", unreadable("textures", "", switching::win32Code(32), ""),
                    "Nie można odczytać pliku textures/!dontremove.txt: błąd systemu 32. Plik jest "
                    "zajęty przez inny program: zamknij symulator (i inne programy, które mogą go "
                    "używać) i spróbuj ponownie"},
        ProblemCase{
            "MarkerDenied",
            unreadable("textures_zima", "zima", switching::errnoCode(EACCES), "Permission denied"),
            "Nie można odczytać pliku textures_zima/!dontremove.txt: Permission denied. "
            "Nadaj sobie prawo odczytu pliku textures_zima/!dontremove.txt i spróbuj "
            "ponownie"},
        ProblemCase{"MarkerIsNoFile",
                    unreadable("textures_zima", "zima",
                               switching::ownCode(switching::FileCondition::NotARegularFile),
                               "not a regular file"),
                    "Nie można odczytać textures_zima/!dontremove.txt: to nie jest zwykły plik. "
                    "Usuń textures_zima/!dontremove.txt i utwórz w jego miejscu plik tekstowy z "
                    "jednym wierszem: „zima”"},
        ProblemCase{
            "UnusableValue",
            {.kind = Problem::UnusableMarkerValue,
             .folder = "textures_zima",
             .marker = "textures_zima/!dontremove.txt",
             .value = "a/b",
             .folderSeason = "zima"},
            "Plik textures_zima/!dontremove.txt podaje nieprawidłową porę roku: „a/b”. "
            "Zapisz w ostatnim wierszu pliku textures_zima/!dontremove.txt porę roku „zima”"},
        // Blank lines are skipped, so an empty value is a file with no line of text.
        ProblemCase{"OnlyBlankLines",
                    {.kind = Problem::UnknownSeason,
                     .folder = "textures",
                     .marker = "textures/!dontremove.txt"},
                    "Plik textures/!dontremove.txt jest pusty albo ma same puste wiersze, a "
                    "powinien podawać porę roku. Zapisz w pliku textures/!dontremove.txt porę "
                    "roku tego zestawu („wiosna”, „lato”, „jesien”, „zima”)"},
        ProblemCase{
            "UnknownSeason",
            {.kind = Problem::UnknownSeason,
             .folder = "textures_lato",
             .marker = "textures_lato/!dontremove.txt",
             .value = "snieg",
             .folderSeason = "lato"},
            "Plik textures_lato/!dontremove.txt podaje porę roku „snieg”, której nie ma "
            "wśród pór roku („wiosna”, „lato”, „jesien”, „zima”). Zapisz w ostatnim wierszu pliku "
            "textures_lato/!dontremove.txt porę roku „lato”"},
        ProblemCase{"WrongFolderName",
                    {.kind = Problem::WrongFolderName,
                     .folder = "textures_lato",
                     .season = "zima",
                     .expected = "textures_zima",
                     .folderSeason = "lato"},
                    "Folder textures_lato ma w pliku !dontremove.txt porę roku zima, więc powinien "
                    "się nazywać textures_zima. Jeśli to zestaw pory roku zima, zmień nazwę "
                    "folderu textures_lato na textures_zima; jeśli nie, zapisz w ostatnim wierszu "
                    "jego pliku !dontremove.txt porę roku „lato”"},
        // Where the marker's season has its set already, renaming is no way out.
        ProblemCase{"WrongFolderNameOfATakenSeason",
                    {.kind = Problem::WrongFolderName,
                     .folder = "textures_wiosna",
                     .season = "lato",
                     .expected = "textures_lato",
                     .folders = {"textures_lato"},
                     .folderSeason = "wiosna"},
                    "Folder textures_wiosna ma w pliku !dontremove.txt porę roku lato, a zestaw "
                    "tej pory roku leży już w folderze textures_lato. Jeśli to zestaw pory roku "
                    "wiosna, zapisz w ostatnim wierszu jego pliku !dontremove.txt porę roku "
                    "„wiosna”; jeśli to drugi zestaw pory roku lato, przenieś go poza ten katalog"},
        ProblemCase{"SeveralFolders",
                    {.kind = Problem::SeveralFolders,
                     .season = "zima",
                     .folders = {"textures_zima", "textures_zima (2)"}},
                    "Pora roku zima ma więcej niż jeden folder: textures_zima, textures_zima (2). "
                    "Porównaj te zestawy i zostaw jeden z nich w folderze textures_zima; "
                    "pozostałe przenieś poza ten katalog"},
        // The active set is one of them: it may stay where it is.
        ProblemCase{"SeveralFoldersWithTheActiveSet",
                    {.kind = Problem::SeveralFolders,
                     .season = "zima",
                     .folders = {"textures", "textures_zima"}},
                    "Pora roku zima ma więcej niż jeden folder: textures, textures_zima. Porównaj "
                    "te zestawy i zostaw jeden z nich: aktywny w folderze textures albo odłożony "
                    "w folderze textures_zima; pozostałe przenieś poza ten katalog"},
        // The active set is named as it lies, "textures" in another spelling too.
        ProblemCase{"SeveralFoldersWithTheActiveSetInCapitals",
                    {.kind = Problem::SeveralFolders,
                     .season = "zima",
                     .folders = {"Textures", "textures_zima"}},
                    "Pora roku zima ma więcej niż jeden folder: Textures, textures_zima. Porównaj "
                    "te zestawy i zostaw jeden z nich: aktywny w folderze Textures albo odłożony "
                    "w folderze textures_zima; pozostałe przenieś poza ten katalog"},
        ProblemCase{"Unreachable",
                    {.kind = Problem::Unreachable, .folder = "textures (2)"},
                    "Folderu textures (2) nie wybierze żadna pora roku. Przenieś go poza ten "
                    "katalog albo zmień jego nazwę na textures_wiosna, textures_lato, "
                    "textures_jesien albo textures_zima, jeśli to zestaw tej pory roku"},
        ProblemCase{"UnreachableOfASeason",
                    {.kind = Problem::Unreachable,
                     .folder = "textures_stare",
                     .season = "lato",
                     .expected = "textures_lato"},
                    "Folderu textures_stare nie wybierze żadna pora roku (jego plik "
                    "!dontremove.txt podaje porę roku lato; zestaw tej pory roku powinien leżeć w "
                    "folderze textures_lato). Zmień nazwę folderu textures_stare na textures_lato "
                    "albo przenieś go poza ten katalog"}),
    [](const testing::TestParamInfo<ProblemCase>& param) { return std::string(param.param.name); });

// The window's status row for each state, in the program's own folder and in one it was given:
// each form first with the folder's name after it, then without it, so that a long name gives way
// to the whole state.
TEST(StatusRow, SaysTheStateAndNamesTheFolderItWasGiven) {
    // The base state: an active set with a known season and no problems. The other states with an
    // active set are made from copies of it, so each differs in one thing only.
    switching::FolderState healthy;
    healthy.hasActive = true;
    // The season pointer goes into the shared table, whose entry at index 2 is autumn. The row
    // shows the table's word "jesień", while value holds the key "jesien" as the marker file
    // would.
    healthy.active = {.folder = "textures",
                      .marker = {.kind = MarkerReading::Kind::Season,
                                 .value = "jesien",
                                 .season = &switching::kSeasons[2]}};
    switching::FolderState problems = healthy;
    // The same problem twice is enough, since the row gives only their number, and two also calls
    // for the form "problemy". The active set is still there, yet the row speaks of the problems
    // and not of the season.
    problems.problems = {{.kind = Problem::NoActiveSet}, {.kind = Problem::NoActiveSet}};
    switching::FolderState unnamedSeason = healthy;
    // The marker holds a word that is no season, while the problems list stays empty. The row is
    // expected to say "1 problem" all the same: it has no season to show, so an active set without
    // one must not look like a healthy state.
    unnamedSeason.active.marker = {.kind = MarkerReading::Kind::OtherValue, .value = "stara"};
    switching::FolderState running;
    // A running swap is reported whatever else the state holds. Here nothing else is filled in,
    // and the row must not take that for a directory without sets.
    running.switchRunning = true;
    switching::FolderState empty;
    // Nothing active, nothing parked, and the problem that goes with it. The row must say that
    // there are no sets and where to put the program, not "1 problem": this state takes precedence
    // over the count.
    empty.problems = {{.kind = Problem::NoActiveSet}};
    // Each state with the rows expected for it. A row is a list of forms separated by newlines,
    // the widest first, from which the label later takes the first that fits.
    const struct {
        const char* name;
        switching::FolderState state;
        // Expected when no folder name is passed, that is, when the program looks at its own
        // folder. The advice to put the program next to textures makes sense only here.
        const char* own;
        // Expected when the folder was given. The first form carries the folder's name and the
        // second drops it, so a long name costs the name and not the state. The prefix "Uwaga:"
        // and the advice about where to put the program are absent here.
        const char* named;
    } cases[] = {
        {"healthy", healthy, "Teraz: jesień", "Teraz: jesień – Symulator\nTeraz: jesień"},
        {"problems", problems, "Uwaga: 2 problemy (kliknij)\n2 problemy (kliknij)",
         "2 problemy (kliknij) – Symulator\n2 problemy (kliknij)"},
        {"active set of no season", unnamedSeason,
         "Uwaga: 1 problem (kliknij)\n1 problem (kliknij)",
         "1 problem (kliknij) – Symulator\n1 problem (kliknij)"},
        {"swap running", running, "Trwa zmiana zestawu tekstur\nTrwa zmiana zestawu",
         "Trwa zmiana zestawu – Symulator\nTrwa zmiana zestawu"},
        {"no set at all", empty,
         "Połóż Zmieniacz.exe obok textures (kliknij)\nPołóż obok textures (kliknij)\nBrak "
         "zestawów (kliknij)",
         "Brak zestawów (kliknij) – Symulator\nBrak zestawów (kliknij)"},
    };
    // Both variants are asked of the same state, so a difference between the two rows can come
    // only from the folder's name.
    for (const auto& item : cases) {
        EXPECT_EQ(window::statusLine(item.state, "Zmieniacz.exe"), item.own) << item.name;
        EXPECT_EQ(window::statusLine(item.state, "Zmieniacz.exe", "Symulator"), item.named)
            << item.name;
    }
    // A directory that can't be read yields no FolderState, hence a separate function. It follows
    // the same pattern: from long to short in the program's own folder, with and then without the
    // name in a given one.
    EXPECT_EQ(window::unreadableFolderLine(),
              "Nie można odczytać katalogu (kliknij)\nBłąd odczytu (kliknij)");
    EXPECT_EQ(window::unreadableFolderLine("Symulator"),
              "Błąd odczytu (kliknij) – Symulator\nBłąd odczytu (kliknij)");
}

// A row too wide for the window shows the first of its forms that fits whole, so that a row a
// click explains still ends with "(kliknij)"; when none fits, the last, which the label cuts.
TEST(StatusRow, ShowsTheFirstFormThatFitsWhole) {
    // The three forms take 46, 32 and 24 bytes; Polish letters count double here, as the predicate
    // below compares size(). The widths in the table lie between these numbers.
    const std::string row =
        "Połóż Zmieniacz.exe obok textures (kliknij)\nPołóż obok textures "
        "(kliknij)\nBrak zestawów (kliknij)";
    // With 100 the first form fits, at 46 bytes. With 35 it doesn't, but the second does, at 32.
    // With 30 only the third is left, at 24. With 5 none fits, and the last one is returned all
    // the same.
    const struct {
        std::size_t width;  // in bytes, for the test
        const char* shown;
    } cases[] = {
        {100, "Połóż Zmieniacz.exe obok textures (kliknij)"},
        {35, "Połóż obok textures (kliknij)"},
        {30, "Brak zestawów (kliknij)"},
        {5, "Brak zestawów (kliknij)"},
    };
    // The measuring is left to the caller: fittingForm only asks whether a line fits. The test can
    // therefore use bytes where a window would measure its font.
    for (const auto& item : cases) {
        EXPECT_EQ(platform::fittingForm(
                      row, [&](std::string_view line) { return line.size() <= item.width; }),
                  item.shown)
            << item.width;
    }
    // A row with a single form and a predicate that refuses everything: the form comes back whole,
    // since an empty label would tell the user nothing.
    EXPECT_EQ(platform::fittingForm("Teraz: jesień", [](std::string_view) { return false; }),
              "Teraz: jesień");
}

// A message box's text fits its screen: a path wider than the box loses its middle to "…", both
// its ends kept, and lines too many for the screen's height give way in the middle, the first
// (what happened) and the last (what to do) kept.
TEST(BoxText, FitsTheScreen) {
    // Widths in characters, "…" one.
    const auto width = [](std::string_view line) {
        // The same count as in expectNamesWhole: UTF-8 continuation bytes are left out, so the
        // three bytes of "…" make one column.
        return static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // Grows into a path of 250 nested folders without a single space, far wider than the box, so
    // wrapping at spaces alone can't fit it in.
    std::string path = "/home/gracz";
    for (int folder = 0; folder < 250; ++folder) {
        path += "/katalog_" + std::to_string(folder);
    }
    // The box is 30 columns wide and 600 high with lines of 15, so 40 lines fit and only the width
    // matters. The middle line of the result fills it exactly: 15 characters from the start, "…",
    // and 14 from the end make 30. The full stop after the path counts among the 14, because no
    // space parts it from the path.
    const std::string shownPath = platform::boxText(
        "Nie ma katalogu " + path + ". Podaj katalog symulatora.", 30, 600, 15, width);
    EXPECT_EQ(shownPath,
              "Nie ma katalogu\n/home/gracz/kat…8/katalog_249.\nPodaj katalog symulatora.");
    // A text that fits is wrapped alone.
    EXPECT_EQ(platform::boxText("Nie ma katalogu /gra. Podaj katalog.", 30, 600, 15, width),
              "Nie ma katalogu /gra. Podaj\nkatalog.");
    // Forty numbered words make it visible which lines were kept. Each is preceded by a space, so
    // the first character is dropped when the text is put together.
    std::string words;
    for (int word = 0; word < 40; ++word) {
        words += " słowo" + std::to_string(word);
    }
    // The height of 75 with lines of 15 leaves room for 5. At 20 columns the words take 19 lines:
    // three lines of three words, then lines of two, and "słowo39" alone at the end. With the
    // first and last sentence that makes 21. Two lines are kept at the top and two at the bottom,
    // with "…" taking the fifth place.
    EXPECT_EQ(platform::boxText("Początek.\n" + words.substr(1) + "\nKoniec.", 20, 75, 15, width),
              "Początek.\nsłowo0 słowo1 słowo2\n…\nsłowo39\nKoniec.");
}

// The whole state a click on the row shows when it is no listing: a swap running, or no set.
TEST(StateReport, SaysWhereTheProgramBelongsOrThatASwapRuns) {
    // Only the flag is set: during a swap the folders are changing names, so the report lists none
    // of them and asks the user to click again later.
    switching::FolderState running;
    running.switchRunning = true;
    // The same state as "no set at all" in the status row's test; here the full explanation is
    // checked, the one a click on that row leads to.
    switching::FolderState empty;
    empty.problems = {{.kind = Problem::NoActiveSet}};
    EXPECT_EQ(window::stateReport(running, "/gra/", "Zmieniacz.exe"),
              "W katalogu /gra/ trwa właśnie zmiana zestawu tekstur. Kliknij ponownie, gdy się "
              "skończy.");
    // The part common to both reports. It starts with a space because each report puts its own
    // opening words in front, "W folderze programu" or "W katalogu".
    const std::string none =
        " /gra/ nie ma żadnego zestawu tekstur (folderu textures ani textures_<pora roku>).\n\n";
    // Without the last argument the directory is the program's own, so the way out is to move the
    // program next to textures.
    EXPECT_EQ(window::stateReport(empty, "/gra/", "Zmieniacz.exe"),
              "W folderze programu" + none +
                  "Zmieniacz.exe musi leżeć w katalogu symulatora, obok folderu textures. "
                  "Przenieś go tam i uruchom ponownie.");
    // With true the directory was one the program had been given. Moving the program would be the
    // wrong advice, so the report says to start it again and point to the right directory.
    EXPECT_EQ(window::stateReport(empty, "/gra/", "Zmieniacz.exe", true),
              "W katalogu" + none +
                  "Uruchom Zmieniacz.exe ponownie i wskaż katalog symulatora: ten, w którym "
                  "leży folder textures.");
}

// What zmien prints after a switch, and why it found no folder to work in.
TEST(ZmienTexts, SayWhatWasRenamedOrWhereToRunIt) {
    // Each folder as it lies: the active set in another spelling too.
    SwapResult swapped;
    // Parking and activating both happened, so both renames are printed, in the order they were
    // made. The old name is quoted as it was found, "Textures", while the new name of the
    // activated set is plain textures.
    swapped.outcome = SwapResult::Outcome::Swapped;
    swapped.parkedFrom = "Textures";
    swapped.parkedAs = "textures_zima";
    swapped.activated = "textures_lato";
    EXPECT_EQ(zmien::switchedText(swapped, "lato"),
              "Zmieniono nazwę folderu Textures na textures_zima.\n"
              "Zmieniono nazwę folderu textures_lato na textures.\n"
              "Aktywna pora roku: lato.\n");
    // Nothing was parked: parkedFrom and parkedAs stay empty, and no line about parking may
    // appear. A sentence explaining that there was no active set takes its place.
    SwapResult activated;
    activated.outcome = SwapResult::Outcome::Activated;
    activated.activated = "textures_lato";
    EXPECT_EQ(zmien::switchedText(activated, "lato"),
              "W katalogu symulatora nie było aktywnego zestawu tekstur (folderu textures), więc "
              "aktywny został zestaw z folderu textures_lato.\n"
              "Zmieniono nazwę folderu textures_lato na textures.\n"
              "Aktywna pora roku: lato.\n");
    // No folder is given, as nothing was renamed; the season in the sentence comes from the second
    // argument alone.
    SwapResult already;
    already.outcome = SwapResult::Outcome::AlreadyActive;
    EXPECT_EQ(zmien::switchedText(already, "zima"),
              "Pora roku zima jest już aktywna: nic nie zostało zmienione.\n");
    // Common ending of the two messages below. The command the user typed, here stan, is repeated
    // in the suggested line, so that the line can be run once KATALOG is replaced.
    const std::string sets =
        " zestawu tekstur (folderu textures ani textures_<pora roku>). Uruchom zmien w katalogu "
        "symulatora, w którym leży folder textures, albo podaj ten katalog opcją --katalog: "
        "zmien stan --katalog KATALOG";
    // The program's folder and the current one are the same here, so it is named once and the
    // sentence is in the singular.
    EXPECT_EQ(zmien::noSetFolderText("/bin/", "/bin/", "stan"),
              "Folder programu /bin/ nie zawiera" + sets);
    // Two different folders were searched, so both are named, joined by "Ani ..., ani".
    EXPECT_EQ(zmien::noSetFolderText("/bin/", "/home/", "stan"),
              "Ani folder programu /bin/, ani bieżący folder /home/ nie zawiera" + sets);
    // Started by a launcher, the host's command line was looked at too, and --katalog is the step.
    const std::string launched =
        " nie zawiera zestawu tekstur (folderu textures ani textures_<pora roku>). Podaj katalog "
        "symulatora (ten, w którym leży folder textures) opcją --katalog: zmien auto --katalog "
        "KATALOG -- PROGRAM";
    // The last argument says that zmien was started with a host program after "--". The folders of
    // the files on that command line were searched too and have to be mentioned, and the suggested
    // command keeps the "-- PROGRAM" part.
    EXPECT_EQ(zmien::noSetFolderText("/bin/", "/home/", "auto", true),
              "Ani folder programu /bin/, ani folder żadnego pliku z wiersza po --, ani bieżący "
              "folder /home/" +
                  launched);
    // The current folder equals the program's, so it drops out of the list, but the files after
    // "--" are still a second place and the sentence keeps its "Ani ..., ani".
    EXPECT_EQ(zmien::noSetFolderText("/bin/", "/bin/", "auto", true),
              "Ani folder programu /bin/, ani folder żadnego pliku z wiersza po --" + launched);
    // A message without parameters, compared whole; unlike the refusals it brings its own closing
    // full stop.
    EXPECT_EQ(zmien::librarySearchFailedText(),
              "Nie udało się zawęzić wyszukiwania bibliotek systemu. Uruchom program ponownie; "
              "jeśli to się powtórzy, napisz o tym na forum symulatora, podając ten komunikat.");
}

TEST(Counted, TakesTheFormPolishWantsAfterTheNumber) {
    // Polish has three forms: one for exactly 1, one for numbers ending in 2, 3 or 4, and one for
    // the rest, to which 12, 13 and 14 also belong. The table covers the edges: 21 isn't treated
    // as 1, 22 takes "znaki", and 112 takes "znaków" because its last two digits are 12, while 234
    // ends in 34 and takes "znaki".
    const struct {
        std::size_t count;
        const char* text;
    } cases[] = {{0, "0 znaków"},   {1, "1 znak"},     {2, "2 znaki"},      {4, "4 znaki"},
                 {5, "5 znaków"},   {11, "11 znaków"}, {12, "12 znaków"},   {14, "14 znaków"},
                 {21, "21 znaków"}, {22, "22 znaki"},  {112, "112 znaków"}, {234, "234 znaki"}};
    for (const auto& item : cases) {
        EXPECT_EQ(texts::counted(item.count, "znak", "znaki", "znaków"), item.text);
    }
}

}  // namespace

// Every sentence names a season as the season table's words write it, "jesień" with its Polish
// letter; the key "jesien" only inside a folder name ("textures_jesien") or quoted as a marker's
// value („jesien”). Each season, through every text that names one.
TEST(SeasonWords, EverySentenceNamesTheSeasonAsTheTableWritesIt) {
    using Kind = switching::StateProblem::Kind;
    // By reference, because the address of season is stored in the healthy state below and should
    // point into the table, as it would in a real state.
    for (const switching::Season& season : switching::kSeasons) {
        const std::string key(season.key);
        // For jesien the word is "jesień"; where word and key are the same, the check for a stray
        // key further down is skipped.
        const std::string word(texts::seasonWord(season));
        const std::string folder = switching::parkedFolderName(key);
        // The parked folder stays textures_wiosna in each round. It doesn't disturb the checks,
        // because folder names are cut out of the sentences before they are searched.
        SwapResult swapped{.outcome = SwapResult::Outcome::Swapped,
                           .parkedFrom = "textures",
                           .parkedAs = "textures_wiosna",
                           .activated = folder};
        SwapResult already{.outcome = SwapResult::Outcome::AlreadyActive};
        switching::FolderState healthy;
        healthy.hasActive = true;
        healthy.active = {"textures",
                          {.kind = MarkerReading::Kind::Season, .value = key, .season = &season}};
        // The marker's value "x" is no season, so it can't supply the season's word by accident.
        // Whatever season the sentences about this set name must come from chosenKey. The question
        // is built without asked(), so its key is set by hand below.
        const Confirmation mismatched = chosenSetReads(reading(MarkerReading::Kind::Season, "x"));
        Confirmation chosen = mismatched;
        chosen.chosenKey = key;
        // The same question for a set without a marker, whose advice is worded differently: it
        // says to create the file and not to change its last line.
        Confirmation missing = chosenSetReads(reading(MarkerReading::Kind::Missing, ""));
        missing.chosenKey = key;
        // One sentence from each text that takes a season, all of them built for the current one.
        // The date in seasonOfDateText is the same in each round; the season is passed next to it,
        // so the text has to use that argument. The WrongFolderName entries put the current season
        // in turn on the marker's side and on the folder's side, since the sentence words the two
        // separately.
        const std::vector<std::string> sentences = {
            zmien::switchedText(swapped, key),
            zmien::switchedText(already, key),
            zmien::seasonOfDateText(
                std::chrono::year_month_day{std::chrono::year{2026} / std::chrono::March / 1},
                switching::Hemisphere::Northern, switching::SeasonDays::Meteorological, season),
            window::statusLine(healthy, "Zmieniacz.exe"),
            zmien::hostSeasonText(&healthy),
            texts::problem({.kind = Kind::WrongFolderName,
                            .folder = "textures_lato (2)",
                            .season = key,
                            .expected = folder,
                            .folderSeason = "lato"}),
            // Its marker's season's set lies elsewhere already: both seasons are named.
            texts::problem({.kind = Kind::WrongFolderName,
                            .folder = "textures_lato (2)",
                            .season = key,
                            .folders = {folder},
                            .folderSeason = "lato"}),
            texts::problem({.kind = Kind::WrongFolderName,
                            .folder = folder + " (2)",
                            .season = "lato",
                            .folders = {"textures_lato"},
                            .folderSeason = key}),
            texts::problem({.kind = Kind::SeveralFolders, .season = key, .folders = {folder}}),
            texts::problem({.kind = Kind::Unreachable,
                            .folder = "textures (2)",
                            .season = key,
                            .expected = folder}),
            texts::concern(chosen),
            texts::questionStep(chosen),
            texts::questionStep(missing),
        };
        // Each sentence is stripped of folder names and quoted values, where the key is the right
        // spelling. What remains must contain the season's word and, where the two differ, must
        // not contain its key.
        for (const std::string& sentence : sentences) {
            // What is left once folder names and quoted values are taken out.
            std::string words = sentence;
            // Each pass erases one occurrence, from "textures" up to the next space or punctuation
            // mark, so the loop ends when none is left. "textures_lato (2)" shrinks to " (2)", and
            // "textures_lato/!dontremove.txt" to ".txt", because the full stop ends the cut;
            // neither rest can pass for a season.
            for (std::size_t at; (at = words.find("textures")) != std::string::npos;) {
                const std::size_t end = words.find_first_of(" ,.;:)\n", at);
                // When the name runs to the end of the sentence there is no delimiter, and npos as
                // the length erases everything that is left.
                words.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
            // Now the values between „ and ”, with both marks. This also takes out the lists of
            // all the seasons, which would otherwise count as naming the current one.
            for (std::size_t at; (at = words.find("„")) != std::string::npos;) {
                const std::size_t end = words.find("”", at);
                // The length has to include the closing mark, which is three bytes in UTF-8. For
                // „jesien” the closing mark starts 3 + 6 = 9 bytes after the opening one, so 9 + 3
                // = 12 bytes are erased. Without a closing mark the rest of the sentence goes.
                words.erase(at, end == std::string::npos ? std::string::npos
                                                         : end + std::string_view("”").size() - at);
            }
            // Where the key is spelled like the word, finding it is just what the next check
            // wants, so this one applies only to a season whose two spellings differ. "jesień"
            // doesn't contain "jesien", as its last letter is a different byte sequence.
            if (word != key) {
                EXPECT_EQ(words.find(key), std::string::npos)
                    << "the key " << key << " where a sentence names the season: " << sentence;
            }
            // Guards against a sentence that passes the check above merely by leaving the season
            // out, or by giving it only as a folder name or a quoted value.
            EXPECT_NE(words.find(word), std::string::npos) << word << " not named in: " << sentence;
        }
    }
}
