#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "switching/marker.h"
#include "switching/swap.h"
#include "tests/support/headless_ui.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/swap_to.h"
#include "tests/support/test_file_system.h"
#include "texts/texts.h"
#include "window/form.h"
#include "window/layout.h"
#include "window/texts.h"

namespace {

// A failed rename that leaves nothing to rename by hand, and no cause the program knows, ends
// with this step.
const std::string kTryAgain = " Gdy usuniesz przyczynę, naciśnij „Działaj” ponownie.";

using testing_host::HostFolder;
using testing_host::kAutumn;
using testing_host::kSpring;
using testing_host::kStart;
using testing_host::kSummer;
using testing_host::kWinter;
using testing_host::set;
using testing_host::swapTo;
using testing_host::TestFileSystem;
using testing_host::Tree;

// Looks the key up in kSeasons, so tests name a season by key and keep working if the table's
// order changes. The comparison is exact, letter case included; an unknown key throws, which fails
// the test instead of clicking some other season's option.
std::size_t rowOf(const std::string& key) {
    for (std::size_t row = 0; row < switching::kSeasons.size(); ++row) {
        if (switching::kSeasons[row].key == key) {
            return row;
        }
    }
    throw std::invalid_argument(key);
}

class Swap : public testing::Test {
  protected:
    // This body runs after every member is built, the form included, so the window's first look
    // finds a folder without sets. The sets become visible to it at the next activate().
    Swap() { testing_host::addSampleSets(host); }

    testing_ui::HeadlessForm& window() { return *application.mainForm; }
    // The folder is arranged before the user comes back to the window and chooses.
    void choose(const std::string& key) {
        window().activate();
        // The first activation shows the window, whose look runs in the background.
        window().finishBackground();
        window().click(window::optionOfRow(rowOf(key)));
    }
    void press() { window().click(window::Button1); }

    void expectNotice() {
        // The ASSERT guards the index below. It leaves only this helper, not the calling test, so
        // the checks after the call still run when it fails.
        ASSERT_EQ(application.messages.size(), 1u);
        EXPECT_EQ(application.messages[0].caption, "Komunikat");
        EXPECT_EQ(application.messages[0].text, window::completionNotice());
        EXPECT_EQ(application.messages[0].icon, platform::MessageIcon::Information);
        // Success closes the window; a failure or a declined question leaves it open.
        EXPECT_TRUE(window().closed());
    }
    // The failure report, and the window still open for another attempt; Button1 stays enabled
    // unless the chosen set is gone, which the window has seen by reading the folder again.
    void expectFailure(const std::string& text, bool chosenSetThere = true) {
        ASSERT_EQ(application.messages.size(), 1u);
        EXPECT_EQ(application.messages[0].text, text);
        EXPECT_EQ(application.messages[0].caption, "Zmieniacz");
        EXPECT_EQ(application.messages[0].icon, platform::MessageIcon::Error);
        EXPECT_FALSE(window().closed());
        // The button follows the folder as it is after the failure: pass false when the test has
        // removed the chosen set, since the window then has nothing to offer for that choice.
        EXPECT_EQ(window().isEnabled(window::Button1), chosenSetThere);
    }

    // The one question asked, with "Tak" as the default or not.
    void expectQuestion(const std::string& text, bool yesIsDefault) {
        // Questions are not cleared between presses by any helper, so this fits the first question
        // of a test only; a second one would make the count 2.
        ASSERT_EQ(application.questions.size(), 1u);
        EXPECT_EQ(application.questions[0].text, text);
        EXPECT_EQ(application.questions[0].caption, "Zmieniacz");
        EXPECT_EQ(application.questions[0].yesIsDefault, yesIsDefault);
    }
    // "Nie": nothing renamed, nothing said, the window open for another choice.
    void expectDeclined(const Tree& before) {
        EXPECT_TRUE(application.messages.empty());
        EXPECT_FALSE(window().closed());
        EXPECT_TRUE(window().isEnabled(window::Button1));
        // The counter goes up before a fault is consulted, so zero means that no rename was even
        // attempted, not merely that none succeeded.
        EXPECT_EQ(files.renames, 0);
        EXPECT_EQ(host.tree(), before);
    }

    // A marker with these bytes is refused, showing the value as `shown`, and nothing moves.
    void expectMarkerRefused(const std::string& marker, const std::string& shown) {
        host.writeMarker("textures", marker);
        const Tree before = host.tree();
        application.messages.clear();
        choose("lato");
        press();
        expectFailure("Plik textures/!dontremove.txt podaje nieprawidłową porę roku: „" + shown +
                      "”. Zapisz w ostatnim wierszu pliku textures/!dontremove.txt porę roku tego "
                      "zestawu („wiosna”, „lato”, „jesien”, „zima”).");
        EXPECT_EQ(files.renames, 0);
        EXPECT_EQ(host.tree(), before);
    }

    // The members depend on this order: files needs the host's directory, and form needs all three
    // above it. Being last, form is also destroyed first, while the application and file system it
    // was given still exist.
    testing_host::HostFolder host;
    TestFileSystem files{host.programDirectory()};
    testing_ui::HeadlessApplication application;
    TForm1 form{application, files, host.programDirectory()};
};

TEST_F(Swap, ParksTheActiveSetUnderItsMarkerAndActivatesTheChosenOne) {
    choose("lato");
    press();
    expectNotice();
    EXPECT_EQ(host.tree(), (Tree{{"textures", kSummer},
                                 {"textures_zima", kWinter},
                                 {"textures_wiosna", kSpring},
                                 {"textures_jesien", kAutumn}}));
    EXPECT_EQ(form.KatalogProgramu, host.programDirectory());
    // While the notice is up, the row already says the new season.
    EXPECT_EQ(application.messages.at(0).formTexts.at(window::Label5), "Teraz: lato");
}

TEST_F(Swap, TheLastChoiceCounts) {
    // The active set now claims to be autumn while its content is still labelled winter, so the
    // result shows that the marker decides the parking name. The real autumn set is removed below
    // to leave textures_jesien free, or the swap would stop to ask.
    host.writeMarker("textures", "jesien");
    host.addSet("textures_zima", "zima", "winter");
    std::filesystem::remove_all(host.root() / "textures_jesien");
    choose("lato");
    choose("zima");
    EXPECT_EQ(form.WybranaPora, "zima");
    press();
    expectNotice();
    // Had the first choice counted, textures would hold summer. Instead textures_zima moved in,
    // and the old active set went to textures_jesien, as its marker said.
    EXPECT_EQ(host.tree(), (Tree{{"textures", set("winter", "zima")},
                                 {"textures_jesien", set("winter", "jesien")},
                                 {"textures_wiosna", kSpring},
                                 {"textures_lato", kSummer}}));
}

// The marker already names the chosen season, so the user gets the ordinary completion notice
// although no textures_zima folder exists and nothing is renamed.
TEST_F(Swap, AlreadyActiveSeasonRenamesNothing) {
    choose("zima");
    press();
    expectNotice();
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), kStart);
}

TEST_F(Swap, NothingHappensBeforeASeasonIsChosen) {
    EXPECT_FALSE(window().isEnabled(window::Button1));
    // Pressing a disabled button has to be harmless, and so has calling SzukajZaznaczonego()
    // directly with no option marked: WybranaPora stays empty.
    press();
    form.SzukajZaznaczonego();
    EXPECT_TRUE(form.WybranaPora.empty());
    EXPECT_FALSE(window().isEnabled(window::Button1));
    EXPECT_TRUE(application.messages.empty());
    EXPECT_EQ(host.tree(), kStart);
}

// A taken parking name is asked about; "Tak" parks under the first free number.
TEST_F(Swap, TakenParkingNameGetsTheFirstFreeNumber) {
    // Both the plain name and number 2 are in the way, the second as a file rather than a folder.
    // Numbering starts at 2 and a file counts as taken, so the set has to land in textures_zima
    // (3).
    host.addSet("textures_zima", "zima", "old winter");
    host.addFile("textures_zima (2)");
    // The default for this question is "Nie", so "Tak" has to be queued or the swap would be
    // declined.
    application.answers = {true};
    choose("wiosna");
    press();
    expectQuestion(
        "Folder textures_zima już istnieje, więc obecny zestaw tekstur zostałby "
        "odłożony do folderu textures_zima (3), którego żadna pora roku nie wybierze. "
        "Czy mimo to kontynuować?\n\n„Nie” niczego nie zmienia. Sprawdź zestawy w folderach "
        "textures i textures_zima: ten, który nie jest zestawem swojej pory roku, popraw albo "
        "przenieś w inne miejsce.",
        false);
    expectNotice();
    EXPECT_EQ(host.tree(), (Tree{{"textures", kSpring},
                                 {"textures_zima", set("old winter", "zima")},
                                 {"textures_zima (2)", "file"},
                                 {"textures_zima (3)", kWinter},
                                 {"textures_lato", kSummer},
                                 {"textures_jesien", kAutumn}}));
}

// Where case counts, a set written on Windows ("Zima") parks under winter's own name, and a
// folder that differs from that name in letter case only takes it, as it would on Windows: the
// question names that folder.
TEST_F(Swap, ParkingNameTakenInAnotherCaseIsAskedAbout) {
    // The value is read past the byte order mark and the blank line as "Zima". The parked folder
    // keeps these bytes exactly: a swap renames folders and leaves markers as they are.
    const std::string marker = "\xEF\xBB\xBFZima\r\n\r\n";
    host.writeMarker("textures", marker);
    host.addSet("textures_Zima", "Zima\r\n", "old winter");
    application.answers = {true};
    choose("wiosna");
    press();
    expectQuestion(
        "Folder textures_Zima już istnieje, więc obecny zestaw tekstur zostałby "
        "odłożony do folderu textures_zima (2), którego żadna pora roku nie wybierze. "
        "Czy mimo to kontynuować?\n\n„Nie” niczego nie zmienia. Sprawdź zestawy w folderach "
        "textures i textures_Zima: ten, który nie jest zestawem swojej pory roku, popraw albo "
        "przenieś w inne miejsce.",
        false);
    expectNotice();
    // textures_Zima is untouched, and the number is added to the key's spelling, giving
    // textures_zima (2) and not textures_Zima (2).
    EXPECT_EQ(host.tree(), (Tree{{"textures", kSpring},
                                 {"textures_Zima", set("old winter", "Zima\r\n")},
                                 {"textures_zima (2)", set("winter", marker)},
                                 {"textures_lato", kSummer},
                                 {"textures_jesien", kAutumn}}));
}

// A name taken between the tool's check and its rename: the rename itself refuses to replace.
TEST_F(Swap, TakenParkingNameRenamesNothingByDefault) {
    // No answer is queued here, so the default decides. It is "Nie" because yesIsDefault is false,
    // and the tree must come out as it went in.
    host.addSet("textures_zima", "zima", "old winter");
    const Tree before = host.tree();
    choose("wiosna");
    press();
    ASSERT_EQ(application.questions.size(), 1u);
    EXPECT_FALSE(application.questions[0].yesIsDefault);
    expectDeclined(before);
}

// The folder appears after the swap has found the parking name free, from inside the hook that
// runs just before the first rename. The swap then has to ask and use a number, as it would for a
// name that was taken from the start.
TEST_F(Swap, NameTakenAtTheLastMomentIsNeverReplaced) {
    files.renameFault = [this](int number, const switching::Path&,
                               const switching::Path&) -> std::optional<switching::RenameResult> {
        if (number == 1) {
            // An empty folder is the hardest case: a plain POSIX rename() of a directory replaces
            // an empty one without an error. Expecting "dir" to survive below proves that this
            // does not happen.
            std::filesystem::create_directory(host.root() / "textures_zima");
        }
        // Returning no result lets the real rename run, and it is the real one that must meet the
        // new folder.
        return std::nullopt;
    };
    application.answers = {true};
    choose("lato");
    press();
    ASSERT_EQ(application.questions.size(), 1u);
    expectNotice();
    EXPECT_EQ(host.tree(), (Tree{{"textures", kSummer},
                                 {"textures_zima", "dir"},
                                 {"textures_zima (2)", kWinter},
                                 {"textures_wiosna", kSpring},
                                 {"textures_jesien", kAutumn}}));
}

// The set goes after the window last read the folder.
TEST_F(Swap, MissingChosenSetIsRefusedBeforeAnyRename) {
    choose("jesien");
    // Removed only after choose(), because an earlier removal would be seen by the window's look
    // at the folder. So the press has to find the loss itself.
    std::filesystem::remove_all(host.root() / "textures_jesien");
    Tree before = host.tree();
    press();
    expectFailure(
        "Nie ma folderu textures_jesien z wybraną porą roku. Połóż zestaw tej pory roku "
        "w folderze textures_jesien albo wybierz inną porę roku.",
        false);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

// Checks that a failure keeps the choice: once the marker is back, pressing again is enough,
// without choosing the season a second time.
TEST_F(Swap, MissingMarkerIsReportedAndASecondAttemptWorks) {
    host.removeMarker("textures");
    choose("lato");
    press();
    expectFailure("File not found.");
    EXPECT_EQ(files.renames, 0);

    host.writeMarker("textures", "zima\r\n");
    application.messages.clear();
    press();
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kSummer);
}

TEST_F(Swap, MarkerThatIsNoFileIsRefusedAtOnce) {
    host.removeMarker("textures");
    std::filesystem::create_directory(host.root() / "textures" / "!dontremove.txt");
    const Tree before = host.tree();
    choose("lato");
    press();
    expectFailure(
        "Nie można odczytać textures/!dontremove.txt: to nie jest zwykły plik. Usuń "
        "textures/!dontremove.txt i utwórz w jego miejscu plik tekstowy z jednym wierszem: porą "
        "roku tego zestawu („wiosna”, „lato”, „jesien”, „zima”).");
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

// The value becomes part of a folder name, so separators, a drive or stream colon and wildcards
// are refused outright. A trailing dot or blank is refused too, since Windows drops it from names:
// "zima." would end up as "zima". The tab shows that a control character appears as "?" in the
// message.
TEST_F(Swap, MarkerValuesThatWouldSteerThePathAreRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"..\\x", "..\\x"}, {"../x", "../x"},    {"a:b", "a:b"}, {"zima.", "zima."},
        {"zima ", "zima "}, {"zi\tma", "zi?ma"}, {"zi*", "zi*"},
    };
    for (const auto& [marker, shown] : cases) {
        expectMarkerRefused(marker, shown);
        // The set still lies in textures with the marker just written, so each round starts from
        // the same folder with only the marker replaced.
        EXPECT_EQ(host.tree().at("textures"), set("winter", marker));
    }
}

// A value longer than any folder name is refused whole, showing its first 64 characters; the cut
// never splits a UTF-8 character.
TEST_F(Swap, OverLongMarkerValueIsRefusedShowingItsStart) {
    // One byte over the limit. A value of 100 bytes is still accepted, with a question, in
    // SwapUnderUnknownSeason below.
    const std::string over(switching::kMaxMarkerValueBytes + 1, 'x');
    auto repeated = [](const std::string& text, std::size_t times) {
        std::string result;
        for (std::size_t i = 0; i < times; ++i) {
            result += text;
        }
        return result;
    };
    const std::string o = "\xc3\xb3";              // ó, two bytes
    const std::string ellipsis = "\xe2\x80\xa6";   // three bytes
    const std::string smile = "\xf0\x9f\x98\x80";  // four bytes
    // The last line counts, so a valid "zima" above an overlong line does not help. The cut counts
    // characters, not bytes: 600 two-byte letters are shown as 64 of them, 128 bytes. The one to
    // three ASCII letters in front shift the multibyte characters, so a cut at a fixed byte offset
    // would split one in some of the rows. In the last row the trailing blanks count towards the
    // length and are shown: 4 letters and 60 blanks.
    const std::pair<std::string, std::string> cases[] = {
        {"zima\r\n" + over, std::string(64, 'x')},
        {"zima\r\n" + over + "\r\n", std::string(64, 'x')},
        {"\t" + over, "?" + std::string(63, 'x')},
        {"zi\x1a\n" + over + "\x1a", std::string(64, 'x')},
        {repeated(o, 600), repeated(o, 64)},
        {"a" + repeated(o, 600), "a" + repeated(o, 63)},
        {repeated(ellipsis, 400), repeated(ellipsis, 64)},
        {"ab" + repeated(ellipsis, 400), "ab" + repeated(ellipsis, 62)},
        {repeated(smile, 300), repeated(smile, 64)},
        {"abc" + repeated(smile, 300), "abc" + repeated(smile, 61)},
        {"a" + repeated(smile, 300), "a" + repeated(smile, 63)},
        {"zima" + std::string(switching::kMaxMarkerValueBytes, ' '), "zima" + std::string(60, ' ')},
    };
    for (const auto& [marker, shown] : cases) {
        // The ellipsis is added after the 64 characters and is not one of them.
        expectMarkerRefused(marker, shown + "…");
    }
}

// Started from another directory, the tool still works on its own folder only.
class SwapFromElsewhere : public Swap {
  protected:
    // The decoy has to give a different result from the host: summer is already active there, so a
    // tool that looked in the current directory would find nothing to do for "lato" and leave the
    // host as it was.
    SwapFromElsewhere() {
        decoy.addSet("textures", "lato", "decoy summer");
        decoy.addSet("textures_zima", "zima", "decoy winter");
        original = std::filesystem::current_path();
        // The current directory belongs to the whole process, not to this test, which is why it is
        // saved first and put back in the destructor.
        std::filesystem::current_path(decoy.root());
    }
    // Runs before the decoy member is destroyed, so the process is out of that folder by the time
    // the decoy goes.
    ~SwapFromElsewhere() override { std::filesystem::current_path(original); }

    testing_host::HostFolder decoy;
    std::filesystem::path original;
    const Tree kDecoy = {{"textures", set("decoy summer", "lato")},
                         {"textures_zima", set("decoy winter", "zima")}};
};

TEST_F(SwapFromElsewhere, SwapsTheProgramDirectory) {
    choose("lato");
    press();
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kSummer);
    EXPECT_EQ(host.tree().at("textures_zima"), kWinter);
    EXPECT_EQ(decoy.tree(), kDecoy);
}

TEST_F(SwapFromElsewhere, IgnoresADecoyWhenTheProgramDirectoryHasNoActiveSet) {
    // The host now has no textures while the decoy still has one. Falling back on the current
    // directory would swap the decoy; the right result is to make the host's own textures_zima
    // active, with the question's default "Tak" answering.
    std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
    choose("zima");
    press();
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kWinter);
    EXPECT_EQ(decoy.tree(), kDecoy);
}

// One way for a swap to break. Renames are numbered as the swap makes them, and a failed roll-back
// presupposes a failed activation, so 3 stands for faults in both the second and the third rename.
struct RenameFault {
    const char* name;
    int failingRename;  // 1 park, 2 activate, 3 roll back
    bool cancelled;     // the shell said yes but nothing moved
};

// GoogleTest finds this by argument type and prints the name in failure reports instead of the raw
// bytes of the struct.
void PrintTo(const RenameFault& fault, std::ostream* out) {
    *out << fault.name;
}

// Swap already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SwapWithFailingRename : public Swap, public testing::WithParamInterface<RenameFault> {};

TEST_P(SwapWithFailingRename, LeavesEverySetWhereItsMarkerSaysOrSaysWhere) {
    const RenameFault fault = GetParam();
    files.renameFault = [fault](int number, const switching::Path&,
                                const switching::Path&) -> std::optional<switching::RenameResult> {
        // For 1 and 2 a single rename is hit. For 3 the activation must fail as well, otherwise no
        // roll-back would take place and the third fault would not be reached.
        if (number == fault.failingRename || (fault.failingRename == 3 && number == 2)) {
            return fault.cancelled ? TestFileSystem::DoneButNotMoved()
                                   : TestFileSystem::Failed("Operation not permitted");
        }
        return std::nullopt;
    };
    choose("lato");
    press();
    // A cancelled rename reports Done, so no error text comes with it. The swap has to notice for
    // itself that the folder has not moved, and gives this reason of its own.
    const std::string reason =
        fault.cancelled ? "folder nie został przeniesiony" : "Operation not permitted";
    const std::string dir = host.programDirectory();
    // The three outcomes differ in what is left: after 1 nothing has moved, after 2 the third,
    // real rename has put winter back, and after 3 winter is stranded in textures_zima. Only the
    // last names full paths and a rename to do by hand, so only the last comes without kTryAgain.
    switch (fault.failingRename) {
        case 1:
            expectFailure("Nie udało się zmienić nazwy folderu textures na textures_zima: " +
                          reason + ". Nic nie zostało zmienione." + kTryAgain);
            EXPECT_EQ(host.tree(), kStart);
            break;
        case 2:
            expectFailure("Nie udało się zmienić nazwy folderu textures_lato na textures: " +
                          reason + ". Przywrócono poprzedni zestaw tekstur." + kTryAgain);
            EXPECT_EQ(host.tree(), kStart);
            break;
        case 3:
            expectFailure(
                "Nie udało się zmienić nazwy folderu textures_lato na textures: " + reason +
                ". Nie udało się też przywrócić poprzedniego zestawu (" + reason +
                "): leży on teraz w folderze " + dir +
                "textures_zima. Zmień ręcznie nazwę tego folderu na " + dir + "textures.");
            EXPECT_EQ(host.tree(), (Tree{{"textures_zima", kWinter},
                                         {"textures_wiosna", kSpring},
                                         {"textures_lato", kSummer},
                                         {"textures_jesien", kAutumn}}));
            break;
    }
}

// The last argument turns each name into the test's suffix, so the names must be unique and made
// of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Swap, SwapWithFailingRename,
                         testing::Values(RenameFault{"ParkFails", 1, false},
                                         RenameFault{"ParkCancelled", 1, true},
                                         RenameFault{"ActivateFails", 2, false},
                                         RenameFault{"ActivateCancelled", 2, true},
                                         RenameFault{"RollBackFails", 3, false},
                                         RenameFault{"RollBackCancelled", 3, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// What an interrupted swap leaves (the process stopped after parking the active set), a failed
// roll-back, or a set renamed by hand: no "textures".
class SwapWithoutActiveSet : public Swap {
  protected:
    SwapWithoutActiveSet() {
        std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
    }
    std::string question(const std::string& folder) const {
        return "W katalogu symulatora " + host.programDirectory() +
               " nie ma aktywnego zestawu tekstur (folderu textures). Czy zrobić aktywnym wybrany "
               "zestaw z folderu " +
               folder + "?";
    }
    const Tree kStranded = {{"textures_zima", kWinter},
                            {"textures_wiosna", kSpring},
                            {"textures_lato", kSummer},
                            {"textures_jesien", kAutumn}};
};

TEST_F(SwapWithoutActiveSet, YesMakesTheChosenSetActive) {
    choose("lato");
    press();
    // Here "Tak" is the default, unlike the questions about parking, so the swap goes ahead with
    // no answer queued.
    expectQuestion(question("textures_lato"), true);
    expectNotice();
    // With no active set there is nothing to park: the activation is the only rename.
    EXPECT_EQ(files.renames, 1);
    EXPECT_EQ(host.tree(), (Tree{{"textures", kSummer},
                                 {"textures_zima", kWinter},
                                 {"textures_wiosna", kSpring},
                                 {"textures_jesien", kAutumn}}));
}

TEST_F(SwapWithoutActiveSet, NoRenamesNothingAndAnotherChoiceCanFollow) {
    application.answers = {false};
    choose("lato");
    press();
    expectQuestion(question("textures_lato"), true);
    expectDeclined(kStranded);

    // The single queued "Nie" is used up, so this question takes its default, "Tak". The earlier
    // refusal left no message behind, so expectNotice() still finds exactly one.
    choose("zima");
    press();
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kWinter);
}

TEST_F(SwapWithoutActiveSet, FailedRenameSaysSoAndChangesNothing) {
    // Fails every rename, whatever its number. As no set was parked first, there is nothing to
    // roll back, and the message says that nothing changed instead of speaking of a restored set.
    files.renameFault = [](int, const switching::Path&, const switching::Path&) {
        return std::optional(TestFileSystem::Failed("Operation not permitted"));
    };
    choose("lato");
    press();
    expectFailure(
        "Nie udało się zmienić nazwy folderu textures_lato na textures: Operation not permitted. "
        "Nic nie zostało zmienione." +
        kTryAgain);
    EXPECT_EQ(host.tree(), kStranded);
}

TEST_F(SwapWithoutActiveSet, IsRefusedWhenTheChosenSetIsMissingOrSomethingElseIsCalledTextures) {
    choose("jesien");
    std::filesystem::remove_all(host.root() / "textures_jesien");
    press();
    // The state read again after the refusal: no set left for that option.
    expectFailure("W katalogu symulatora " + host.programDirectory() +
                      " nie ma folderu textures ani folderu textures_jesien z wybraną porą roku. "
                      "Połóż zestaw tej pory roku w folderze textures_jesien albo wybierz inną "
                      "porę roku.",
                  false);
    EXPECT_TRUE(application.questions.empty());

    host.addFile("textures");
    const Tree before = host.tree();
    application.messages.clear();
    choose("lato");
    press();
    expectFailure("W katalogu symulatora " + host.programDirectory() +
                  " textures jest plikiem, a nie folderem z zestawem tekstur. Przenieś ten plik w "
                  "inne miejsce i spróbuj ponownie.");
    EXPECT_TRUE(application.questions.empty());
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

// One marker whose value is usable as a folder name but is no season key. shown and parkedAs are
// separate because a long value is cut in the question but not in the folder's name.
struct UnknownSeason {
    const char* name;
    std::string marker;
    std::string shown;     // the value as the question shows it
    std::string parkedAs;  // after "Tak"
};

void PrintTo(const UnknownSeason& value, std::ostream* out) {
    *out << value.name;
}

// A marker value that is no season key would park the set where no choice of the window finds it
// again; the user is asked first, "Nie" being the default.
class SwapUnderUnknownSeason : public Swap, public testing::WithParamInterface<UnknownSeason> {
  protected:
    std::string question() const {
        const std::string& shown = GetParam().shown;
        return "Plik textures/!dontremove.txt podaje porę roku „" + shown +
               "”, której nie ma wśród pór roku Zmieniacza („wiosna”, „lato”, „jesien”, „zima”). "
               "Obecny "
               "zestaw tekstur zostałby odłożony do folderu textures_" +
               shown +
               ", którego Zmieniacz nie będzie mógł później wybrać. Czy mimo to kontynuować?\n\n"
               "„Nie” niczego nie zmienia. Zapisz w ostatnim wierszu pliku "
               "textures/!dontremove.txt porę roku tego zestawu („wiosna”, „lato”, „jesien”, "
               "„zima”).";
    }
};

// Without a queued answer the question falls to "Nie", so a value that is probably a slip of the
// pen does not put the set out of the window's reach.
TEST_P(SwapUnderUnknownSeason, AsksAndRenamesNothingByDefault) {
    host.writeMarker("textures", GetParam().marker);
    const Tree before = host.tree();
    choose("lato");
    press();
    expectQuestion(question(), false);
    expectDeclined(before);
}

TEST_P(SwapUnderUnknownSeason, YesParksTheSetUnderTheValue) {
    host.writeMarker("textures", GetParam().marker);
    application.answers = {true};
    choose("lato");
    press();
    expectQuestion(question(), false);
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kSummer);
    // Looks for the whole value, not the shown one: 100 letters are parked under all 100. The
    // marker keeps its bytes, so the same question would come up if the set were made active
    // again.
    EXPECT_EQ(host.tree().at(GetParam().parkedAs), set("winter", GetParam().marker));
}

const std::string kLongValue(100, 'z');

// Blanks at the start belong to the value, so " zima" is not winter. A marker of blank lines alone
// gives an empty value and the folder name "textures_". "zimą" differs from the key in one letter
// and passes through as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Swap, SwapUnderUnknownSeason,
    testing::Values(UnknownSeason{"OnlyBlankLines", " \r\n\r\n", "", "textures_"},
                    UnknownSeason{"LeadingBlank", " zima", " zima", "textures_ zima"},
                    UnknownSeason{"Suffixed", "zima2\r\n", "zima2", "textures_zima2"},
                    UnknownSeason{"Polish", "zimą", "zimą", "textures_zimą"},
                    UnknownSeason{"LongValueShownCut", kLongValue, std::string(64, 'z') + "…",
                                  "textures_" + kLongValue}),
    [](const auto& test) { return std::string(test.param.name); });

// The usual slip of an editor, an Enter too many (or a line of blanks), leaves the season.
TEST_F(Swap, BlankLinesAfterTheSeasonAreSkipped) {
    // Two lines follow the season, one empty and one of blanks and a tab. Both are passed over,
    // and the value is the last line with something in it. That no question comes up shows it was
    // taken as the season itself.
    const std::string marker = "zima\r\n\r\n \t \r\n";
    host.writeMarker("textures", marker);
    choose("lato");
    press();
    EXPECT_TRUE(application.questions.empty());
    expectNotice();
    EXPECT_EQ(host.tree().at("textures_zima"), set("winter", marker));
}

TEST_F(Swap, ByteOrderMarkIsNoPartOfTheSeason) {
    host.writeMarker("textures", "\xef\xbb\xbfzima\r\n");
    choose("lato");
    press();
    EXPECT_TRUE(application.questions.empty());
    expectNotice();
    EXPECT_EQ(host.tree().at("textures_zima"), set("winter", "\xef\xbb\xbfzima\r\n"));
}

// Season keys compare as Windows compares names, on both file systems; where case counts, a set
// parks under its season's key as the table spells it and a name Windows would take for a taken
// one is taken. A file system that ignores case is Windows' way, tried on this one.
enum class FileSystems { TellingCaseApart, IgnoringCase, Both };

// One arrangement of folders and what a swap makes of it. The table below fills the fields by
// position, so a new field belongs at the end with a default, as asked has: a row that leaves
// asked out expects no question.
struct CaseOfNames {
    const char* name;
    FileSystems on;
    std::function<void(HostFolder& host)> arrange;
    std::string chosen;
    switching::SwapResult::Outcome outcome;
    Tree after;                        // the folders as they lie afterwards
    std::vector<std::string> asked{};  // the folder each question was about, answered "Tak"
};

void PrintTo(const CaseOfNames& c, std::ostream* out) {
    *out << c.name;
}

// Holds no folder of its own, because a case marked Both needs a fresh one for each of its two
// rounds.
class SwapNames : public testing::TestWithParam<CaseOfNames> {};

// Stands above the table because the table's rows read it while they are being built, and within
// one source file such constants are initialised in the order they are written.
const std::string kBomZima = "\xEF\xBB\xBFZima\r\n";

const CaseOfNames kCasesOfNames[] = {
    {"MarkerInAnotherCaseParksUnderTheKey",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) { host.writeMarker("textures", kBomZima); },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_zima", set("winter", kBomZima)},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"MarkerInAnotherCaseParksUnderTheValueIgnoringCase",
     FileSystems::IgnoringCase,
     [](HostFolder& host) { host.writeMarker("textures", kBomZima); },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_Zima", set("winter", kBomZima)},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"MarkerInAnotherCaseIsTheActiveSeason",
     FileSystems::Both,
     [](HostFolder& host) { host.writeMarker("textures", "ZIMA"); },
     "zima",
     switching::SwapResult::Outcome::AlreadyActive,
     {{"textures", set("winter", "ZIMA")},
      {"textures_wiosna", kSpring},
      {"textures_lato", kSummer},
      {"textures_jesien", kAutumn}}},
    {"ChosenMarkerInAnotherCaseIsAccepted",
     FileSystems::Both,
     [](HostFolder& host) { host.writeMarker("textures_lato", "LATO\r\n\r\n"); },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", set("summer", "LATO\r\n\r\n")},
      {"textures_zima", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"ChosenFolderInAnotherCase",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) {
         // On a file system where case counts, textures_lato is now gone, so testing that one path
         // would not find the set; the swap has to match the names that are there.
         std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures_Lato");
     },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_zima", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"ChosenFolderInAnotherCaseWithoutActiveSet",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
         // The question must name the folder as it really lies on disk, textures_Lato, and not the
         // name formed from the key.
         std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures_Lato");
     },
     "lato",
     switching::SwapResult::Outcome::Activated,
     {{"textures", kSummer},
      {"textures_zima", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}},
     {"textures_Lato"}},
    // Two folders whose names differ in case only are two sets, and which of them a rename
    // takes is the system's choice: neither is renamed, as chosen or as active.
    {"TwoSpellingsOfTheChosenFolder",
     FileSystems::Both,
     [](HostFolder& host) { host.addSet("textures_Lato", "lato", "other summer"); },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"textures", kWinter},
      {"textures_lato", kSummer},
      {"textures_Lato", set("other summer", "lato")},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"TwoSpellingsOfTheChosenFolderWithoutActiveSet",
     FileSystems::Both,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
         std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures_Lato");
         host.addSet("textures_LATO", "lato", "other summer");
     },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"textures_zima", kWinter},
      {"textures_Lato", kSummer},
      {"textures_LATO", set("other summer", "lato")},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"TwoSpellingsOfTheActiveFolder",
     FileSystems::Both,
     [](HostFolder& host) { host.addSet("Textures", "zima", "other winter"); },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"textures", kWinter},
      {"Textures", set("other winter", "zima")},
      {"textures_lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    // The active set in another spelling is the active set on either file system: renamed as it
    // lies, and the new one is made "textures" exactly, never a second spelling beside it.
    {"ActiveFolderInAnotherCase",
     FileSystems::Both,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "Textures");
     },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_zima", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"ActiveFolderInAnotherCaseOfTheChosenSeason",
     FileSystems::Both,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "TEXTURES");
     },
     "zima",
     switching::SwapResult::Outcome::AlreadyActive,
     {{"TEXTURES", kWinter},
      {"textures_lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"ActiveFolderInAnotherCaseIsAFile",
     FileSystems::Both,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
         host.addFile("Textures");
     },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"Textures", "file"},
      {"textures_zima", kWinter},
      {"textures_lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    // Two spellings of the active folder: no switch renames or makes active either, not even
    // one that would rename nothing.
    {"TwoOtherSpellingsOfTheActiveFolder",
     FileSystems::Both,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures", host.root() / "TEXTURES");
         host.addSet("Textures", "lato", "other summer");
     },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"TEXTURES", kWinter},
      {"Textures", set("other summer", "lato")},
      {"textures_lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    {"TwoSpellingsOfTheActiveFolderChoosingItsSeason",
     FileSystems::Both,
     [](HostFolder& host) { host.addSet("Textures", "zima", "other winter"); },
     "zima",
     switching::SwapResult::Outcome::Refused,
     {{"textures", kWinter},
      {"Textures", set("other winter", "zima")},
      {"textures_lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    // A file at the plain name is refused as it lies, not passed over for another case's set.
    {"FileAtTheChosenNameBesideAnotherCase",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) {
         std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures_Lato");
         // The exact name exists, though only as a file. It takes precedence over textures_Lato,
         // so the swap is refused and the tree stays as arranged.
         host.addFile("textures_lato");
     },
     "lato",
     switching::SwapResult::Outcome::Refused,
     {{"textures", kWinter},
      {"textures_lato", "file"},
      {"textures_Lato", kSummer},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}}},
    // A parking name taken in another case is a collision, asked about as one.
    {"ParkingNameTakenInAnotherCase",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) { host.addSet("textures_Zima", "zima", "other winter"); },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_Zima", set("other winter", "zima")},
      {"textures_zima (2)", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}},
     {"textures_zima (2)"}},
    {"CollisionNameTakenInAnotherCase",
     FileSystems::TellingCaseApart,
     [](HostFolder& host) {
         host.addSet("textures_zima", "zima", "other winter");
         // The plain parking name is taken exactly and number 2 in another case. Both count as
         // taken, so the first free name is textures_zima (3).
         host.addSet("textures_Zima (2)", "zima", "old winter");
     },
     "lato",
     switching::SwapResult::Outcome::Swapped,
     {{"textures", kSummer},
      {"textures_zima", set("other winter", "zima")},
      {"textures_Zima (2)", set("old winter", "zima")},
      {"textures_zima (3)", kWinter},
      {"textures_wiosna", kSpring},
      {"textures_jesien", kAutumn}},
     {"textures_zima (3)"}},
};

// Runs each case through swapTo() with ignoreCase off, on, or both in turn. The flag changes only
// what the file system reports about names; the folders still lie on the real one.
TEST_P(SwapNames, FollowWindowsNamingOnEitherFileSystem) {
    const CaseOfNames& c = GetParam();
    for (const bool ignoreCase : {false, true}) {
        // A case meant for one kind of file system skips the other: with TellingCaseApart the
        // round with ignoreCase true is left out, with IgnoringCase the round with false, and Both
        // skips neither.
        if (c.on != FileSystems::Both && ignoreCase != (c.on == FileSystems::IgnoringCase)) {
            continue;
        }
        // Created inside the loop, since the first round's swap has already moved the folders that
        // the second round must find in place.
        HostFolder host;
        testing_host::addSampleSets(host);
        c.arrange(host);
        TestFileSystem files{host.programDirectory()};
        files.ignoreCase = ignoreCase;
        std::vector<std::string> asked;
        const switching::SwapResult result =
            swapTo(files, host, c.chosen, switching::kLooksPatience,
                   [&](const switching::Confirmation& confirmation) {
                       // Notes the folder in question and says yes, so the case runs to its end.
                       // For a parking question this is the name the set would be parked under,
                       // for a missing active set the folder to be made active.
                       asked.push_back(confirmation.folder);
                       return true;
                   });
        EXPECT_EQ(result.outcome, c.outcome) << "ignoring case: " << ignoreCase;
        EXPECT_EQ(host.tree(), c.after) << "ignoring case: " << ignoreCase;
        EXPECT_EQ(asked, c.asked) << "ignoring case: " << ignoreCase;
    }
}

INSTANTIATE_TEST_SUITE_P(Swap, SwapNames, testing::ValuesIn(kCasesOfNames),
                         [](const auto& test) { return std::string(test.param.name); });

// Wine's rename of a Unix link to a folder moves the target in its place: a set that is such a
// link, active or chosen, with or without an active set, is refused before anything is renamed.
TEST(SwapLinkedSet, IsRefusedBeforeAnyRename) {
    struct Case {
        const char* linked;
        bool withActiveSet;
    };
    for (const Case& c :
         {Case{"textures", true}, Case{"textures_lato", true}, Case{"textures_lato", false}}) {
        HostFolder host;
        testing_host::addSampleSets(host);
        if (!c.withActiveSet) {
            std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
        }
        const Tree before = host.tree();
        TestFileSystem files{host.programDirectory()};
        files.linkMovedByRename = [&](const switching::Path& path) {
            return path == host.programDirectory() + c.linked;
        };
        const switching::SwapResult result = swapTo(files, host, "lato");
        ASSERT_TRUE(result.refusal) << c.linked;
        EXPECT_EQ(result.refusal->kind, switching::Refusal::Kind::LinkedSet) << c.linked;
        EXPECT_EQ(result.refusal->folder, c.linked);
        EXPECT_EQ(files.renames, 0) << c.linked;
        EXPECT_EQ(host.tree(), before) << c.linked;
    }
}

// A case pair of the active folder is refused naming both spellings, by name.
TEST(SwapNamesActiveFolder, RefusesTwoSpellingsNamingBoth) {
    for (const bool ignoreCase : {false, true}) {
        HostFolder host;
        testing_host::addSampleSets(host);
        host.addSet("Textures", "lato", "other summer");
        TestFileSystem files{host.programDirectory()};
        files.ignoreCase = ignoreCase;
        const switching::SwapResult result = swapTo(files, host, "lato");
        ASSERT_TRUE(result.refusal) << "ignoring case: " << ignoreCase;
        EXPECT_EQ(result.refusal->kind, switching::Refusal::Kind::NamesDifferInCase);
        EXPECT_EQ(result.refusal->folders, (std::vector<std::string>{"Textures", "textures"}));
        EXPECT_EQ(files.renames, 0);
    }
}

// Every name a swap reports is the folder as it lies: the former active set's spelling, and the
// marker inside it.
TEST(SwapNamesActiveFolder, NamesItAsItIsSpelled) {
    HostFolder host;
    testing_host::addSampleSets(host);
    std::filesystem::rename(host.root() / "textures", host.root() / "Textures");
    TestFileSystem files{host.programDirectory()};
    const switching::SwapResult swapped = swapTo(files, host, "lato");
    ASSERT_EQ(swapped.outcome, switching::SwapResult::Outcome::Swapped);
    EXPECT_EQ(swapped.parkedFrom, "Textures");
    EXPECT_EQ(swapped.parkedAs, "textures_zima");
    EXPECT_EQ(swapped.activated, "textures_lato");

    std::filesystem::rename(host.root() / "textures", host.root() / "TEXTURES");
    host.writeMarker("TEXTURES", "zi:ma");
    const switching::SwapResult refused = swapTo(files, host, "zima");
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->kind, switching::Refusal::Kind::UnusableMarkerValue);
    EXPECT_EQ(refused.refusal->marker, "TEXTURES/!dontremove.txt");
}

// A failed activation puts the former set back under its own spelling; where that fails too, the
// message says to rename it to that spelling.
TEST(SwapNamesActiveFolder, RollBackRestoresItsSpelling) {
    for (const bool rollBackFails : {false, true}) {
        HostFolder host;
        testing_host::addSampleSets(host);
        std::filesystem::rename(host.root() / "textures", host.root() / "Textures");
        const Tree before = host.tree();
        TestFileSystem files{host.programDirectory()};
        files.renameFault = [&](int number, const switching::Path&,
                                const switching::Path&) -> std::optional<switching::RenameResult> {
            if (number == 2 || (rollBackFails && number == 3)) {
                return TestFileSystem::Failed("Operation not permitted");
            }
            return std::nullopt;
        };
        const switching::SwapResult result = swapTo(files, host, "lato");
        ASSERT_TRUE(result.failure) << rollBackFails;
        EXPECT_EQ(result.failure->activePath, host.programDirectory() + "Textures");
        if (!rollBackFails) {
            EXPECT_FALSE(result.failure->restore);
            EXPECT_EQ(host.tree(), before);
            continue;
        }
        ASSERT_TRUE(result.failure->restore);
        EXPECT_EQ(host.tree().at("textures_zima"), kWinter);
        EXPECT_NE(texts::failure(*result.failure, "spróbuj ponownie")
                      .find("Zmień ręcznie nazwę tego folderu na " + host.programDirectory() +
                            "Textures"),
                  std::string::npos);
    }
}

// The question about a parking name taken in another case names the folder that takes it.
TEST(SwapNamesQuestion, NamesTheFolderThatTakesTheName) {
    HostFolder host;
    testing_host::addSampleSets(host);
    host.addSet("textures_Zima", "zima", "other winter");
    TestFileSystem files{host.programDirectory()};
    const Tree before = host.tree();
    // With no confirm function the swap ends as Declined and hands the unanswered question back in
    // the result, where its parts can be checked without going through the Polish text.
    const switching::SwapResult result = swapTo(files, host, "lato");
    // An ASSERT, because declined is read through below and is expected to hold something only for
    // this outcome.
    ASSERT_EQ(result.outcome, switching::SwapResult::Outcome::Declined);
    EXPECT_EQ(result.declined->question, switching::Confirmation::Question::ParkUnderCollisionName);
    EXPECT_EQ(result.declined->taken, "textures_Zima");
    EXPECT_EQ(result.declined->folder, "textures_zima (2)");
    EXPECT_EQ(host.tree(), before);
}

// Two windows in one folder, the second pressed while the first is between its renames.
TEST_F(Swap, SecondSwapInTheSameFolderIsRefusedWhileTheFirstRuns) {
    // The second window gets its own file system and application, so its renames and messages are
    // counted apart from the first one's. It is built after the sets were added and sees them
    // without being activated.
    TestFileSystem otherFiles{host.programDirectory()};
    testing_ui::HeadlessApplication otherApplication;
    TForm1 other{otherApplication, otherFiles, host.programDirectory()};
    files.renameFault = [&](int number, const switching::Path&,
                            const switching::Path&) -> std::optional<switching::RenameResult> {
        // Before the second rename the first swap has parked winter and not yet activated summer.
        // A swap let in here would find no active set, so the lock must hold across both renames
        // and not just around each one.
        if (number == 2) {
            otherApplication.mainForm->click(window::optionOfRow(rowOf("jesien")));
            otherApplication.mainForm->click(window::Button1);
        }
        // The first swap then carries on with its real rename, undisturbed by the refused attempt.
        return std::nullopt;
    };
    choose("lato");
    press();
    expectNotice();
    EXPECT_EQ(host.tree().at("textures"), kSummer);
    ASSERT_EQ(otherApplication.messages.size(), 1u);
    EXPECT_EQ(otherApplication.messages[0].text,
              "W katalogu " + host.programDirectory() +
                  " trwa już inna zmiana zestawu tekstur. Poczekaj, aż się skończy.");
    EXPECT_EQ(otherApplication.messages[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(otherFiles.renames, 0);

    // The lock goes with the swap: the second window can swap now.
    otherApplication.messages.clear();
    // Only the button is pressed: the choice of autumn has outlived the refusal. The active set is
    // summer by now, so it is parked as textures_lato, the name the first swap left free.
    otherApplication.mainForm->click(window::Button1);
    ASSERT_EQ(otherApplication.messages.size(), 1u);
    EXPECT_EQ(otherApplication.messages[0].text, window::completionNotice());
    EXPECT_EQ(host.tree().at("textures"), kAutumn);
    EXPECT_EQ(host.tree().at("textures_lato"), kSummer);
}

// Another program's swap holds the folder when the user comes back to the window: the row says
// so at once, the UI thread only tries the lock (once per look), and the state is read again
// once that swap ends.
TEST_F(Swap, WindowSaysARunningSwapAtOnceAndReadsTheStateWhenItEnds) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> uiTries = 0;
    files.lockFault = [&](const switching::Path&) {
        if (std::this_thread::get_id() == uiThread) {
            ++uiTries;
        }
        return std::optional<switching::SystemCode>();
    };
    window().activate();
    ASSERT_TRUE(window().finishBackground());
    uiTries = 0;
    TestFileSystem otherFiles{host.programDirectory()};
    auto held = otherFiles.lockFolder(host.programDirectory(), switching::FolderUse::Switch);
    ASSERT_TRUE(held);
    // What the other swap does meanwhile: summer made active, autumn's set taken away.
    std::filesystem::rename(host.root() / "textures", host.root() / "textures_zima");
    std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures");
    std::filesystem::remove_all(host.root() / "textures_jesien");
    const std::size_t autumn = window::optionOfRow(rowOf("jesien"));

    window().activate();
    EXPECT_EQ(window().text(window::Label5), "Trwa zmiana zestawu tekstur");
    EXPECT_EQ(uiTries, 1);
    EXPECT_TRUE(window().backgroundRunning());
    EXPECT_TRUE(window().isEnabled(autumn));  // what the options offer stays as it was
    // Back again while the wait runs: tried once more, and no second wait.
    window().activate();
    EXPECT_EQ(uiTries, 2);
    EXPECT_EQ(window().text(window::Label5), "Trwa zmiana zestawu tekstur");

    held.reset();
    ASSERT_TRUE(window().finishBackground());
    EXPECT_EQ(window().text(window::Label5), "Teraz: lato");
    EXPECT_FALSE(window().isEnabled(autumn));
    EXPECT_EQ(uiTries, 3);
    EXPECT_FALSE(window().backgroundRunning());
    EXPECT_TRUE(application.messages.empty());
}

// A window closed while it waits for another swap does not wait for that swap to end.
TEST_F(Swap, WindowGoingWhileASwapRunsStopsWaiting) {
    TestFileSystem otherFiles{host.programDirectory()};
    const auto held = otherFiles.lockFolder(host.programDirectory(), switching::FolderUse::Switch);
    ASSERT_TRUE(held);
    testing_ui::HeadlessApplication otherApplication;
    {
        TForm1 other{otherApplication, otherFiles, host.programDirectory()};
        otherApplication.mainForm->activate();
        ASSERT_TRUE(otherApplication.mainForm->finishBackground());
        EXPECT_EQ(otherApplication.mainForm->text(window::Label5), "Trwa zmiana zestawu tekstur");
        EXPECT_TRUE(otherApplication.mainForm->backgroundRunning());
    }
    EXPECT_TRUE(otherApplication.messages.empty());
}

// The window's first look: none before it is on the screen, then one, on the form's background
// thread, Label5 saying that it looks until the look ends, the options and Button1 as created.
TEST_F(Swap, WindowLooksOnceOnTheScreenOffTheUiThread) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> uiLooks = 0, backgroundLooks = 0;
    files.lockFault = [&](const switching::Path&) {
        ++(std::this_thread::get_id() == uiThread ? uiLooks : backgroundLooks);
        return std::optional<switching::SystemCode>();
    };
    const auto expectAsCreated = [&] {
        EXPECT_EQ(window().text(window::Label5), window::kLookingLine);
        for (std::size_t row = 0; row < switching::kSeasons.size(); ++row) {
            EXPECT_TRUE(window().isEnabled(window::optionOfRow(row)));
            EXPECT_FALSE(window().isChecked(window::optionOfRow(row)));
        }
        EXPECT_FALSE(window().isEnabled(window::Button1));
    };
    expectAsCreated();
    EXPECT_EQ(backgroundLooks + uiLooks, 0);
    window().activate();  // on the screen
    window().activate();  // and given the focus
    EXPECT_TRUE(window().backgroundRunning());
    expectAsCreated();
    ASSERT_TRUE(window().finishBackground());
    EXPECT_EQ(window().text(window::Label5), "Teraz: zima");
    EXPECT_EQ(backgroundLooks, 1);
    EXPECT_EQ(uiLooks, 0);
    EXPECT_FALSE(window().backgroundRunning());
}

// A press while the first look runs switches on what the swap itself finds, and the look, older
// than the read that follows the press, shows nothing.
TEST_F(Swap, PressDuringTheFirstLookSwitchesOnWhatTheSwapFinds) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::promise<void> lookRead, goOn;
    std::shared_future<void> resumed = goOn.get_future().share();
    files.holdersFault =
        [&](const std::vector<switching::Path>&) -> std::optional<std::vector<switching::Holder>> {
        if (std::this_thread::get_id() != uiThread) {
            lookRead.set_value();
            resumed.wait();
        }
        return std::nullopt;
    };
    window().activate();
    ASSERT_EQ(lookRead.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "no look on a thread of its own";
    // The look has read every set; summer's goes before the user chooses it.
    std::filesystem::remove_all(host.root() / "textures_lato");
    const Tree before = host.tree();
    window().click(window::optionOfRow(rowOf("lato")));
    press();
    ASSERT_EQ(application.messages.size(), 1u);
    EXPECT_EQ(application.messages[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(host.tree(), before);
    goOn.set_value();
    ASSERT_TRUE(window().finishBackground());
    EXPECT_FALSE(window().isEnabled(window::optionOfRow(rowOf("lato"))));
    EXPECT_FALSE(window().isEnabled(window::Button1));
    EXPECT_EQ(window().text(window::Label5), "Teraz: zima");
}

// One limit on path length with the names a swap would use under it. Lengths are counted from the
// program folder, so the cases do not depend on where the host folder happens to lie.
struct PathLimit {
    const char* name;
    std::size_t longestName;  // the longest name in the program folder the limit lets through
    std::string marker;
    const char* takenName;       // a folder in the way of the parked name, or null
    std::string refusedName;     // the name the refusal names; empty when the swap goes through
    std::size_t nameLength = 0;  // the refused name's own length, where it is shown shortened
};

void PrintTo(const PathLimit& limit, std::ostream* out) {
    *out << limit.name;
}

class SwapNearThePathLimit : public Swap, public testing::WithParamInterface<PathLimit> {};

// The shell takes no path of MAX_PATH characters or more; the swap refuses before any rename
// rather than leave the shell's ambiguous codes to be guessed at.
TEST_P(SwapNearThePathLimit, RefusesBeforeAnyRenameWhenAPathWouldBeTooLong) {
    const PathLimit& limit = GetParam();
    const std::string dir = host.programDirectory();
    files.longestPath = dir.size() + limit.longestName;
    host.writeMarker("textures", limit.marker);
    if (limit.takenName != nullptr) {
        std::filesystem::create_directory(host.root() / limit.takenName);
    }
    const Tree before = host.tree();
    application.answers = {true, true};  // park under a value that is no season, and numbered
    choose("lato");
    press();
    if (limit.refusedName.empty()) {
        expectNotice();
        EXPECT_EQ(host.tree().at("textures"), kSummer);
        return;
    }
    const std::size_t nameLength =
        limit.nameLength != 0 ? limit.nameLength : limit.refusedName.size();
    const std::size_t length = dir.size() + nameLength;
    // A name that no folder's path is short enough for is a marker's value: that is mended.
    const std::string step =
        nameLength < files.longestPath
            ? "Przenieś symulator razem z folderami tekstur do folderu, którego ścieżka ma "
              "najwyżej " +
                  std::to_string(dir.size() + limit.longestName - nameLength) + " znaków."
            : "Zapisz w ostatnim wierszu pliku textures/!dontremove.txt porę roku tego zestawu "
              "(„wiosna”, „lato”, „jesien”, „zima”).";
    expectFailure("Ścieżka katalogu symulatora " + dir + " jest za długa (" +
                  std::to_string(dir.size()) + " znaków): " + limit.refusedName +
                  " miałby w nim ścieżkę długości " + std::to_string(length) +
                  " znaków, a system pozwala najwyżej na " + std::to_string(files.longestPath) +
                  ". " + step);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

// "textures/!dontremove.txt", 24 characters, is the longest name a swap between season keys uses.
INSTANTIATE_TEST_SUITE_P(
    Swap, SwapNearThePathLimit,
    testing::Values(PathLimit{"EveryNameFits", 24, "zima", nullptr, ""},
                    PathLimit{"MarkerPathOneOver", 23, "zima", nullptr, "textures/!dontremove.txt"},
                    PathLimit{"ParkedNameOver", 24, "zima-z-roku-2026", nullptr,
                              "textures_zima-z-roku-2026"},
                    PathLimit{"CollisionNameOver", 24, "zima-stara-a", "textures_zima-stara-a",
                              "textures_zima-stara-a (2)"},
                    PathLimit{"CollisionNameFits", 25, "zima-stara-a", "textures_zima-stara-a", ""},
                    PathLimit{"ValueLongerThanAnyPath", 24, std::string(250, 'z'), nullptr,
                              "textures_" + std::string(72, 'z') + "…", 259}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
