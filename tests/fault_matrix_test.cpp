// Every step of the swap that can fail, failed through the platform layer while the form runs it.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/files/files.h"
#include "switching/swap.h"
#include "tests/support/headless_ui.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/test_file_system.h"
#include "window/form.h"
#include "window/layout.h"
#include "window/texts.h"

namespace {

using testing_host::errnoCode;
using testing_host::kAutumn;
using testing_host::kSpring;
using testing_host::kStart;
using testing_host::kSummer;
using testing_host::kWinter;
using testing_host::TestFileSystem;
using testing_host::Tree;
using testing_host::win32Code;

// Each set with the season its marker names.
const std::map<std::string, std::string> kSets = {
    {kWinter, "zima"},
    {kSpring, "wiosna"},
    {kSummer, "lato"},
    {kAutumn, "jesien"},
};

// Winter active; every cell chooses summer.

const Tree kSwapped = {{"textures", kSummer},
                       {"textures_zima", kWinter},
                       {"textures_wiosna", kSpring},
                       {"textures_jesien", kAutumn}};
const Tree kRollBackFailed = {{"textures_zima", kWinter},
                              {"textures_wiosna", kSpring},
                              {"textures_lato", kSummer},
                              {"textures_jesien", kAutumn}};

// The renames of swapping winter for summer; any other one moves a misplaced folder back.
enum class Step { Park, Activate, RollBack, MoveBack };

Step stepOf(const switching::Path& from, const switching::Path& to) {
    const std::string source = switching::fileNameOf(from);
    const std::string target = switching::fileNameOf(to);
    if (source == "textures" && target.starts_with("textures_zima")) {
        return Step::Park;
    }
    if (source == "textures_lato" && target == "textures") {
        return Step::Activate;
    }
    if (source == "textures_zima" && target == "textures") {
        return Step::RollBack;
    }
    return Step::MoveBack;
}

const std::string kSharingViolation =
    "The process cannot access the file because it is being used by another process";

// What the shell does instead of the rename.
enum class Shell {
    Fails,
    Cancelled,           // reports success, nothing moves
    CancelledByUser,     // says that the user cancelled it
    RefusesAsTaken,      // says the target exists, though it does not
    RenamesOnCollision,  // reports success, the folder moves to "<target> (2)"
    RenamesElsewhere,    // reports success, the folder moves to a name the tool cannot guess
    DeniesAccess,        // Windows while the host has a file of the folder open: code 5
    PosixDenies,         // POSIX in a folder the user may not change: EACCES
    SharingViolation,    // the same, code 32
};

switching::RenameResult perform(Shell shell, const switching::Path& from,
                                const switching::Path& to) {
    switch (shell) {
        case Shell::Fails:
            return TestFileSystem::Failed("Operation not permitted");
        case Shell::Cancelled:
            return TestFileSystem::DoneButNotMoved();
        case Shell::CancelledByUser:
            return TestFileSystem::CancelledByUser();
        case Shell::RefusesAsTaken:
            return TestFileSystem::TargetExists("File exists");
        case Shell::RenamesOnCollision:
            return TestFileSystem::MovedTo(from, to + " (2)");
        case Shell::RenamesElsewhere:
            return TestFileSystem::MovedTo(from, to + " - Kopia");
        case Shell::PosixDenies:
            return TestFileSystem::Failed("Permission denied", errnoCode(EACCES));
        case Shell::DeniesAccess:
            return TestFileSystem::InUse("Access is denied");
        case Shell::SharingViolation:
            return TestFileSystem::InUse(kSharingViolation);
    }
    return TestFileSystem::Failed("unknown shell behaviour");
}

struct Cell {
    const char* name;
    const char* failingDirectoryTest = nullptr;  // answers "no directory" for this folder
    switching::SystemCode openCode = {};         // the marker's open fails with this code
    int failingRead = 0;                         // that read of the marker fails with readCode
    switching::SystemCode readCode = {};
    std::map<Step, Shell> shell = {};
    // The failure report, "<dir>" standing for the program directory; empty for a success.
    std::string message = {};
    Tree after = kStart;
    // The folder the message tells the user to rename by hand (when "textures" is not restored).
    const char* leftForTheUser = nullptr;
};

// Cells show by name in gtest's output.
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << cell.name;
}

const std::string kCloseTheHost =
    ". Pliki tego zestawu mogą być otwarte w innym programie: zamknij symulator i naciśnij "
    "„Działaj” ponownie. Jeśli to nie pomoże, katalog <dir> może być chroniony (np. leży w "
    "Program Files albo nie masz do niego uprawnień): uruchom program raz jako administrator "
    "albo przenieś symulator poza Program Files.";
const std::string kParkFailure = "Nie udało się zmienić nazwy folderu textures na textures_zima: ";
const std::string kActivateFailure =
    "Nie udało się zmienić nazwy folderu textures_lato na textures: ";
// With nothing left to rename by hand and no cause the program knows, the step is to try again.
const std::string kTryAgain = " Gdy usuniesz przyczynę, naciśnij „Działaj” ponownie.";
const std::string kRestored = ". Przywrócono poprzedni zestaw tekstur.";
const std::string kRestoredTryAgain = ". Przywrócono poprzedni zestaw tekstur." + kTryAgain;
const std::string kNotRestored =
    "Nie udało się też przywrócić poprzedniego zestawu (Operation not permitted): leży on teraz "
    "w folderze <dir>textures_zima. Zmień ręcznie nazwę tego folderu na <dir>textures.";

const Cell kCells[] = {
    {.name = "NoFault", .after = kSwapped},

    // What is called "textures" is no folder: a file in the way.
    {.name = "ActiveFolderTestFails",
     .failingDirectoryTest = "textures",
     .message = "W katalogu symulatora <dir> textures jest plikiem, a nie folderem z zestawem "
                "tekstur. Przenieś ten plik w inne miejsce i spróbuj ponownie."},
    {.name = "ChosenFolderTestFails",
     .failingDirectoryTest = "textures_lato",
     .message = "W katalogu symulatora <dir> textures_lato jest plikiem, a nie folderem z zestawem "
                "tekstur. Przenieś ten plik w inne miejsce albo zmień jego nazwę i spróbuj "
                "ponownie."},

    // Windows' codes are the run-time table's own.
    {.name = "MarkerOpenNotFound", .openCode = win32Code(2), .message = "File not found."},
    {.name = "MarkerOpenInvalidName", .openCode = win32Code(3), .message = "Invalid filename."},
    {.name = "MarkerOpenDenied", .openCode = win32Code(5), .message = "File access denied."},
    {.name = "MarkerOpenSharingViolation", .openCode = win32Code(32), .message = "I/O error 32."},
    {.name = "MarkerFirstReadFails",
     .failingRead = 1,
     .readCode = win32Code(100),
     .message = "Read beyond end of file."},
    // The value is complete before the read that would see the end of the file fails.
    {.name = "MarkerReadFailsAfterTheValue",
     .failingRead = 2,
     .readCode = win32Code(5),
     .message = "File access denied."},
    // POSIX codes reach the table only where they mean the same; others keep the system's words
    // (errno 5 is an I/O error, not "access denied").
    {.name = "MarkerOpenNotFoundOnPosix",
     .openCode = errnoCode(ENOENT),
     .message = "File not found."},
    {.name = "MarkerOpenDeniedOnPosix",
     .openCode = errnoCode(EACCES),
     .message = "File access denied."},
    {.name = "MarkerOpenNotPermittedOnPosix",
     .openCode = errnoCode(EPERM),
     .message = "File access denied."},
    {.name = "MarkerOpenTooManyFilesOnPosix",
     .openCode = errnoCode(EMFILE),
     .message = "Too many open files."},
    {.name = "MarkerReadInputOutputErrorOnPosix",
     .failingRead = 1,
     .readCode = errnoCode(EIO),
     .message = "Nie można odczytać pliku textures/!dontremove.txt: Input/output error. Sprawdź "
                "dysk i spróbuj "
                "ponownie; jeśli pliku nadal nie da się odczytać, usuń go i utwórz na nowo z "
                "jednym wierszem: porą roku tego zestawu („wiosna”, „lato”, „jesien”, „zima”)."},
    {.name = "MarkerReadDiskFullCodeOnPosix",
     .failingRead = 1,
     .readCode = errnoCode(ENOSPC),
     .message = "Nie można odczytać pliku textures/!dontremove.txt: No space left on device. "
                "Sprawdź dysk i spróbuj "
                "ponownie; jeśli pliku nadal nie da się odczytać, usuń go i utwórz na nowo z "
                "jednym wierszem: porą roku tego zestawu („wiosna”, „lato”, „jesien”, „zima”)."},

    {.name = "ParkFails",
     .shell = {{Step::Park, Shell::Fails}},
     .message = kParkFailure + "Operation not permitted. Nic nie zostało zmienione." + kTryAgain},
    {.name = "ParkCancelled",
     .shell = {{Step::Park, Shell::Cancelled}},
     .message =
         kParkFailure + "folder nie został przeniesiony. Nic nie zostało zmienione." + kTryAgain},
    {.name = "ParkCancelledInTheShellsWindow",
     .shell = {{Step::Park, Shell::CancelledByUser}},
     .message = kParkFailure +
                "operacja przerwana przez użytkownika. Nic nie zostało zmienione. Aby mimo to "
                "zmienić porę roku, naciśnij „Działaj” ponownie."},
    {.name = "ParkRefusedAsTakenThoughFree",
     .shell = {{Step::Park, Shell::RefusesAsTaken}},
     .message = kParkFailure + "File exists. Nic nie zostało zmienione." + kTryAgain},
    {.name = "ParkRenamedOnCollision",
     .shell = {{Step::Park, Shell::RenamesOnCollision}},
     .message = kParkFailure +
                "system nadał folderowi nazwę textures_zima (2), cofnięto to. Nic nie zostało "
                "zmienione." +
                kTryAgain},
    {.name = "ParkRenamedOnCollisionAndMoveBackFails",
     .shell = {{Step::Park, Shell::RenamesOnCollision}, {Step::MoveBack, Shell::Fails}},
     .message = kParkFailure +
                "system nadał folderowi nazwę textures_zima (2) i nie udało się tego cofnąć "
                "(Operation not permitted). Zmień ręcznie nazwę folderu <dir>textures_zima (2) "
                "na <dir>textures.",
     .after = {{"textures_zima (2)", kWinter},
               {"textures_wiosna", kSpring},
               {"textures_lato", kSummer},
               {"textures_jesien", kAutumn}},
     .leftForTheUser = "textures_zima (2)"},
    {.name = "ParkMovedUnderAnUnknownName",
     .shell = {{Step::Park, Shell::RenamesElsewhere}},
     .message = kParkFailure +
                "system przeniósł folder pod nieznaną nazwę. Znajdź go w katalogu <dir> i zmień "
                "ręcznie jego nazwę na textures.",
     .after = {{"textures_zima - Kopia", kWinter},
               {"textures_wiosna", kSpring},
               {"textures_lato", kSummer},
               {"textures_jesien", kAutumn}},
     .leftForTheUser = "textures_zima - Kopia"},

    {.name = "ParkInAFolderTheUserMayNotChange",
     .shell = {{Step::Park, Shell::PosixDenies}},
     .message = kParkFailure +
                "Permission denied. Nic nie zostało zmienione. Nie masz uprawnień do zmian w "
                "katalogu <dir>: zmień uprawnienia albo uruchom program jako właściciel tego "
                "katalogu."},
    {.name = "ParkAccessDeniedInUse",
     .shell = {{Step::Park, Shell::DeniesAccess}},
     .message = kParkFailure + "Access is denied. Nic nie zostało zmienione" + kCloseTheHost},
    {.name = "ParkSharingViolation",
     .shell = {{Step::Park, Shell::SharingViolation}},
     .message = kParkFailure + kSharingViolation + ". Nic nie zostało zmienione" + kCloseTheHost},

    {.name = "ActivateFails",
     .shell = {{Step::Activate, Shell::Fails}},
     .message = kActivateFailure + "Operation not permitted" + kRestoredTryAgain},
    {.name = "ActivateCancelled",
     .shell = {{Step::Activate, Shell::Cancelled}},
     .message = kActivateFailure + "folder nie został przeniesiony" + kRestoredTryAgain},
    {.name = "ActivateRenamedOnCollision",
     .shell = {{Step::Activate, Shell::RenamesOnCollision}},
     .message = kActivateFailure + "system nadał folderowi nazwę textures (2), cofnięto to" +
                kRestoredTryAgain},
    {.name = "ActivateRenamedOnCollisionAndMoveBackFails",
     .shell = {{Step::Activate, Shell::RenamesOnCollision}, {Step::MoveBack, Shell::Fails}},
     .message = kActivateFailure +
                "system nadał folderowi nazwę textures (2) i nie udało się tego cofnąć "
                "(Operation not permitted). Zmień ręcznie nazwę folderu <dir>textures (2) na "
                "<dir>textures_lato" +
                kRestored,
     .after = {{"textures", kWinter},
               {"textures (2)", kSummer},
               {"textures_wiosna", kSpring},
               {"textures_jesien", kAutumn}},
     .leftForTheUser = "textures (2)"},

    {.name = "ActivateAccessDeniedInUse",
     .shell = {{Step::Activate, Shell::DeniesAccess}},
     .message = kActivateFailure + "Access is denied. Przywrócono poprzedni zestaw tekstur" +
                kCloseTheHost},
    {.name = "ActivateSharingViolation",
     .shell = {{Step::Activate, Shell::SharingViolation}},
     .message = kActivateFailure + kSharingViolation + ". Przywrócono poprzedni zestaw tekstur" +
                kCloseTheHost},
    {.name = "ActivateInUseAndRollBackFails",
     .shell = {{Step::Activate, Shell::SharingViolation}, {Step::RollBack, Shell::Fails}},
     .message = kActivateFailure + kSharingViolation + ". " +
                kNotRestored.substr(0, kNotRestored.size() - 1) + kCloseTheHost,
     .after = kRollBackFailed,
     .leftForTheUser = "textures_zima"},

    {.name = "RollBackFails",
     .shell = {{Step::Activate, Shell::Fails}, {Step::RollBack, Shell::Fails}},
     .message = kActivateFailure + "Operation not permitted. " + kNotRestored,
     .after = kRollBackFailed,
     .leftForTheUser = "textures_zima"},
    {.name = "RollBackCancelled",
     .shell = {{Step::Activate, Shell::Cancelled}, {Step::RollBack, Shell::Cancelled}},
     .message = kActivateFailure +
                "folder nie został przeniesiony. Nie udało się też przywrócić poprzedniego "
                "zestawu (folder nie został przeniesiony): leży on teraz w folderze "
                "<dir>textures_zima. Zmień ręcznie nazwę tego folderu na <dir>textures.",
     .after = kRollBackFailed,
     .leftForTheUser = "textures_zima"},
    {.name = "RollBackRenamedOnCollision",
     .shell = {{Step::Activate, Shell::Fails}, {Step::RollBack, Shell::RenamesOnCollision}},
     .message = kActivateFailure +
                "Operation not permitted. Nie udało się też przywrócić poprzedniego zestawu "
                "(system nadał folderowi nazwę textures (2), cofnięto to): leży on teraz w "
                "folderze <dir>textures_zima. Zmień ręcznie nazwę tego folderu na <dir>textures.",
     .after = kRollBackFailed,
     .leftForTheUser = "textures_zima"},
    {.name = "RollBackRenamedOnCollisionAndMoveBackFails",
     .shell = {{Step::Activate, Shell::Fails},
               {Step::RollBack, Shell::RenamesOnCollision},
               {Step::MoveBack, Shell::Fails}},
     .message = kActivateFailure +
                "Operation not permitted. Nie udało się też przywrócić poprzedniego zestawu "
                "(system nadał folderowi nazwę textures (2) i nie udało się tego cofnąć "
                "(Operation not permitted)). Zmień ręcznie nazwę folderu <dir>textures (2) na "
                "<dir>textures.",
     .after = {{"textures (2)", kWinter},
               {"textures_wiosna", kSpring},
               {"textures_lato", kSummer},
               {"textures_jesien", kAutumn}},
     .leftForTheUser = "textures (2)"},
};

std::string withDirectory(std::string text, const std::string& directory) {
    for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) {
        text.replace(at, 5, directory);
    }
    return text;
}

// A set folder's name agrees with its marker when it is the active folder or the parked name of
// the marker's season, collision numbers included.
bool nameAgreesWithMarker(const std::string& folder, const std::string& season) {
    if (folder == "textures") {
        return true;
    }
    const std::string parked = "textures_" + season;
    for (unsigned number = 1; number <= 3; ++number) {
        if (folder == switching::collisionName(parked, number)) {
            return true;
        }
    }
    return false;
}

class FaultMatrix : public testing::TestWithParam<Cell> {
  protected:
    FaultMatrix() { testing_host::addSampleSets(host); }

    void inject(const Cell& cell) {
        const std::string directory = host.programDirectory();
        if (cell.failingDirectoryTest != nullptr) {
            const std::string failing = directory + cell.failingDirectoryTest;
            // Only the test before the swap: the checks after each rename see the real disk.
            files.directoryFault = [this, failing](const switching::Path& path) {
                return files.renames == 0 && path == failing ? std::optional<bool>(false)
                                                             : std::nullopt;
            };
        }
        if (cell.openCode) {
            files.openFault = [code = cell.openCode](const switching::Path&) {
                return std::optional<switching::SystemCode>(code);
            };
        }
        if (cell.failingRead != 0) {
            // Counted from the swap's first read on: the window has read the markers before.
            files.readFault = [cell, before = files.reads](int number) {
                return number - before == cell.failingRead
                           ? std::optional<switching::SystemCode>(cell.readCode)
                           : std::nullopt;
            };
        }
        files.renameFault =
            [cell](int, const switching::Path& from,
                   const switching::Path& to) -> std::optional<switching::RenameResult> {
            const auto shell = cell.shell.find(stepOf(from, to));
            if (shell == cell.shell.end()) {
                return std::nullopt;
            }
            return perform(shell->second, from, to);
        };
    }

    testing_ui::HeadlessForm& window() { return *application.mainForm; }

    testing_host::HostFolder host;
    TestFileSystem files{host.programDirectory()};
    testing_ui::HeadlessApplication application;
    TForm1 form{application, files, host.programDirectory()};
};

TEST_P(FaultMatrix, LeavesEverySetFindableAndSaysWhatHappened) {
    const Cell& cell = GetParam();
    window().activate();  // the sets were laid out after the form was made
    window().finishBackground();
    window().click(window::lato);
    inject(cell);
    window().click(window::Button1);

    const Tree after = host.tree();
    const std::string directory = host.programDirectory();
    const std::string message = withDirectory(cell.message, directory);

    // No set lost or doubled, each under a name its marker agrees with, or named in the message.
    std::map<std::string, int> seen;
    for (const auto& [folder, contents] : after) {
        const auto known = kSets.find(contents);
        ASSERT_NE(known, kSets.end()) << folder << " holds " << contents;
        ++seen[contents];
        if (!nameAgreesWithMarker(folder, known->second)) {
            EXPECT_STREQ(folder.c_str(), cell.leftForTheUser) << "mislabelled";
        }
    }
    for (const auto& [contents, season] : kSets) {
        EXPECT_EQ(seen[contents], 1) << season;
    }
    // A folder left for the user is named in the message by its full path, or, where the shell
    // chose a name the tool cannot know, the message says where to look.
    if (cell.leftForTheUser != nullptr) {
        EXPECT_NE(after.count(cell.leftForTheUser), 0u);
        EXPECT_TRUE(message.find(directory + cell.leftForTheUser) != std::string::npos ||
                    message.find("Znajdź go w katalogu " + directory) != std::string::npos)
            << message;
    }
    if (cell.leftForTheUser == nullptr || after.count("textures") != 0) {
        EXPECT_EQ(after.at("textures"), cell.message.empty() ? kSummer : kWinter);
    }
    EXPECT_EQ(after, cell.after);

    ASSERT_EQ(application.messages.size(), 1u);
    const testing_ui::Message& shown = application.messages[0];
    if (cell.message.empty()) {
        EXPECT_EQ(shown.text, window::completionNotice());
        EXPECT_EQ(shown.caption, "Komunikat");
        EXPECT_EQ(shown.icon, platform::MessageIcon::Information);
        EXPECT_TRUE(window().closed());
        return;
    }
    EXPECT_EQ(shown.text, message);
    EXPECT_EQ(shown.caption, "Zmieniacz");
    EXPECT_EQ(shown.icon, platform::MessageIcon::Error);
    EXPECT_FALSE(window().closed());
    // The state is read again: summer can be chosen again while a set of it is to be found.
    const bool summerThere =
        (after.count("textures_lato") != 0 &&
         std::string_view(cell.failingDirectoryTest ? cell.failingDirectoryTest : "") !=
             "textures_lato") ||
        (after.count("textures") != 0 && after.at("textures") == kSummer);
    EXPECT_EQ(window().isEnabled(window::lato), summerThere);
    EXPECT_EQ(window().isEnabled(window::Button1), summerThere);
}

INSTANTIATE_TEST_SUITE_P(Swap, FaultMatrix, testing::ValuesIn(kCells),
                         [](const auto& test) { return std::string(test.param.name); });

// The process stopped right after its first rename (killed, or the power cut): the next start
// finds no "textures" and, once the user says "Tak", makes the chosen set active.
struct Interruption {
    const char* name;
    std::size_t chosenNext;  // the option chosen after the restart
    Tree after;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
    *out << interruption.name;
}

class InterruptedSwap : public testing::TestWithParam<Interruption> {
  protected:
    InterruptedSwap() { testing_host::addSampleSets(host); }
    testing_host::HostFolder host;
};

// Thrown from inside the first rename: nothing of the swap runs after it.
struct ProcessStopped {};

TEST_P(InterruptedSwap, NextStartBringsBackAnActiveSet) {
    {
        TestFileSystem files{host.programDirectory()};
        files.renameFault =
            [](int, const switching::Path& from,
               const switching::Path& to) -> std::optional<switching::RenameResult> {
            platform::systemFileSystem().renameFolder(from, to, {});
            throw ProcessStopped{};
        };
        testing_ui::HeadlessApplication application;
        TForm1 form{application, files, host.programDirectory()};
        application.mainForm->click(window::lato);
        application.mainForm->click(window::Button1);
    }
    ASSERT_EQ(host.tree().count("textures"), 0u);

    TestFileSystem files{host.programDirectory()};
    testing_ui::HeadlessApplication application;
    TForm1 form{application, files, host.programDirectory()};
    application.mainForm->click(GetParam().chosenNext);
    application.mainForm->click(window::Button1);
    ASSERT_EQ(application.questions.size(), 1u);
    EXPECT_TRUE(application.questions[0].yesIsDefault);
    ASSERT_EQ(application.messages.size(), 1u);
    EXPECT_EQ(application.messages[0].text, window::completionNotice());
    EXPECT_EQ(host.tree(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Swap, InterruptedSwap,
                         testing::Values(Interruption{"TheSetThatWasChosen", window::lato,
                                                      kSwapped},
                                         Interruption{"TheSetThatWasParked", window::zima, kStart}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
