#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/zmien_command.h"
#include "switching/folder_state.h"
#include "switching/seasons.h"
#include "switching/swap.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/swap_to.h"
#include "tests/support/test_file_system.h"

namespace {

using testing_host::HostFolder;
using testing_host::swapTo;
using testing_host::TestFileSystem;

using Kind = switching::StateProblem::Kind;

// A problem as the test names it: its kind and the folder (or, for SeveralFolders, the season,
// and for NamesDifferInCase, the folders joined by commas) it concerns.
struct Named {
    Kind kind;
    std::string subject;
    bool operator==(const Named&) const = default;
};

void PrintTo(const Named& named, std::ostream* out) {
    *out << static_cast<int>(named.kind) << " " << named.subject;
}

std::vector<Named> named(const std::vector<switching::StateProblem>& problems) {
    std::vector<Named> result;
    for (const switching::StateProblem& problem : problems) {
        std::string folders;
        for (const std::string& folder : problem.folders) {
            folders += (folders.empty() ? "" : ",") + folder;
        }
        result.push_back({problem.kind, problem.kind == Kind::SeveralFolders ? problem.season
                                        : problem.kind == Kind::NamesDifferInCase
                                            ? folders
                                            : problem.folder});
    }
    return result;
}

// The four sample sets, winter active, changed by arrange.
struct StateCase {
    const char* name;
    std::function<void(HostFolder& host, TestFileSystem& files)> arrange;
    std::vector<Named> problems;
};

void PrintTo(const StateCase& stateCase, std::ostream* out) {
    *out << stateCase.name;
}

void renameFolder(HostFolder& host, const std::string& from, const std::string& to) {
    std::filesystem::rename(host.root() / from, host.root() / to);
}

void arrangeKeysInAnotherCase(HostFolder& host) {
    host.writeMarker("textures", "\xEF\xBB\xBFZima\r\n\r\n");
    renameFolder(host, "textures_lato", "textures_LATO");
    renameFolder(host, "textures_wiosna", "textures_Wiosna");
    host.writeMarker("textures_Wiosna", "\xEF\xBB\xBFWiosna\r\n");
}

const StateCase kStateCases[] = {
    {"Clean", [](HostFolder&, TestFileSystem&) {}, {}},
    {"NoActiveSet",
     [](HostFolder& host, TestFileSystem&) { renameFolder(host, "textures", "textures_zima"); },
     {{Kind::NoActiveSet, ""}}},
    {"ActiveSetIsAFile",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures", "textures_zima");
         host.addFile("textures");
     },
     {{Kind::ActiveIsNotAFolder, "textures"}}},
    {"MissingMarker",
     [](HostFolder& host, TestFileSystem&) { host.removeMarker("textures_lato"); },
     {{Kind::MarkerMissing, "textures_lato"}}},
    {"UnreadableMarker",
     [](HostFolder&, TestFileSystem& files) {
         files.openFault = [](const switching::Path& path) -> std::optional<switching::SystemCode> {
             if (path.ends_with("textures/!dontremove.txt")) {
                 return testing_host::errnoCode(EIO);
             }
             return std::nullopt;
         };
     },
     {{Kind::MarkerUnreadable, "textures"}}},
    {"MarkerIsAFolder",
     [](HostFolder& host, TestFileSystem&) {
         host.removeMarker("textures_wiosna");
         std::filesystem::create_directory(host.root() / "textures_wiosna" / "!dontremove.txt");
     },
     {{Kind::MarkerUnreadable, "textures_wiosna"}}},
    {"UnusableValue",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures", "zima."); },
     {{Kind::UnusableMarkerValue, "textures"}}},
    {"ValueOfNoSeason",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_jesien", "jesień\r\n"); },
     {{Kind::UnknownSeason, "textures_jesien"}}},
    // One wrong marker is one problem: the set is not also a second folder of its marker's
    // season, whose step would move the right set away.
    {"MislabelledSet",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "zima"); },
     {{Kind::WrongFolderName, "textures_lato"}}},
    {"SpringSetSaysSummer",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_wiosna", "lato\r\n"); },
     {{Kind::WrongFolderName, "textures_wiosna"}}},
    {"CopySaysAnotherSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (2)", "jesien\r\n", "odd autumn");
     },
     {{Kind::WrongFolderName, "textures_lato (2)"}}},
    {"FileAtASetsName",
     [](HostFolder& host, TestFileSystem&) {
         std::filesystem::remove_all(host.root() / "textures_jesien");
         host.addFile("textures_jesien");
     },
     {{Kind::SetIsNotAFolder, "textures_jesien"}}},
    // Folders no option reaches, with the name their marker asks for.
    {"HeldSet",
     [](HostFolder&, TestFileSystem& files) {
         files.holdersFault = [](const std::vector<switching::Path>& folders)
             -> std::optional<std::vector<switching::Holder>> {
             for (std::size_t index = 0; index < folders.size(); ++index) {
                 if (folders[index].ends_with("/textures")) {
                     return std::vector<switching::Holder>{{"symulator.exe", 42, {index}}};
                 }
             }
             return std::nullopt;
         };
     },
     {{Kind::SetInUse, "textures"}}},
    {"SetUnderANameOfNoSeason",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures_lato", "textures_stare");
     },
     {{Kind::Unreachable, "textures_stare"}}},
    {"SetLeftByAFailedRollBack",
     [](HostFolder& host, TestFileSystem&) { renameFolder(host, "textures_lato", "textures (2)"); },
     {{Kind::Unreachable, "textures (2)"}}},
    {"UnreachableSetWithoutMarker",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_", "", "empty value");
         host.removeMarker("textures_");
     },
     {{Kind::Unreachable, "textures_"}}},
    {"UnreachableSetWithAnUnusableMarker",
     [](HostFolder& host, TestFileSystem&) { host.addSet("textures_stare", "zi\x01ma", "odd"); },
     {{Kind::Unreachable, "textures_stare"}}},
    {"ParkedCopyOfTheActiveSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_zima (2)", "zima\r\n", "old winter");
     },
     {{Kind::SeveralFolders, "zima"}}},
    {"TwoParkedFoldersOfOneSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (2)", "lato\r\n", "old summer");
     },
     {{Kind::SeveralFolders, "lato"}}},
    // Without a marker the name tells the season; a copy that is moved away takes its marker
    // with it.
    {"TwoFoldersOfOneSeasonOneWithoutMarker",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (3)", "", "old summer");
         host.removeMarker("textures_lato (3)");
     },
     {{Kind::SeveralFolders, "lato"}}},
    {"CopyWithAMarkerOfNoSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (2)", "lato2\r\n", "old summer");
     },
     {{Kind::SeveralFolders, "lato"}}},
    // The plain folder's own marker still counts: it says which of the two is the season's set.
    {"TwoFoldersOfOneSeasonThePlainOneWithoutMarker",
     [](HostFolder& host, TestFileSystem&) {
         host.removeMarker("textures_lato");
         host.addSet("textures_lato (2)", "lato\r\n", "old summer");
     },
     {{Kind::MarkerMissing, "textures_lato"}, {Kind::SeveralFolders, "lato"}}},
    {"NumberedFolderAlone",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures_lato", "textures_lato (2)");
     },
     {{Kind::WrongFolderName, "textures_lato (2)"}}},
    {"OtherItemsIgnored",
     [](HostFolder& host, TestFileSystem&) {
         host.addFile("textures_notatki.txt");
         host.addSet("Textures_lato", "zima", "not a set on this file system");
         std::filesystem::create_directory(host.root() / "inne");
     },
     {}},
    {"NamesIgnoringCase",
     [](HostFolder& host, TestFileSystem& files) {
         files.ignoreCase = true;
         renameFolder(host, "textures", "TEXTURES");
         renameFolder(host, "textures_lato", "Textures_LATO");
         host.writeMarker("Textures_LATO", "Lato");
     },
     {}},
    // Season keys compare as Windows compares names, on either file system: sets as Windows
    // players write them, with a byte-order mark, CR LF and a blank line after the season.
    {"KeysInAnotherCase",
     [](HostFolder& host, TestFileSystem&) { arrangeKeysInAnotherCase(host); },
     {}},
    {"KeysInAnotherCaseIgnoringCase",
     [](HostFolder& host, TestFileSystem& files) {
         files.ignoreCase = true;
         arrangeKeysInAnotherCase(host);
     },
     {}},
    // Where case counts, two folders whose keys differ in case only are two sets of one season,
    // which Windows takes for one folder: the state names them once, as such.
    {"TwoFoldersOfOneSeasonByCase",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_Lato", "lato\r\n", "other summer");
     },
     {{Kind::NamesDifferInCase, "textures_Lato,textures_lato"}}},
    {"TwoFoldersByCaseOfTwoSeasons",
     [](HostFolder& host, TestFileSystem&) { host.addSet("textures_LATO", "wiosna", "spring 2"); },
     {{Kind::WrongFolderName, "textures_LATO"},
      {Kind::NamesDifferInCase, "textures_LATO,textures_lato"}}},
    // Wine's rename of a Unix link moves the link's target: such a set is named, active or not.
    {"LinkedParkedSet",
     [](HostFolder&, TestFileSystem& files) {
         files.linkMovedByRename = [](const switching::Path& path) {
             return path.ends_with("/textures_lato");
         };
     },
     {{Kind::LinkedSet, "textures_lato"}}},
    {"LinkedSets",
     [](HostFolder&, TestFileSystem& files) {
         files.linkMovedByRename = [](const switching::Path& path) {
             return path.ends_with("/textures") || path.ends_with("/textures_lato");
         };
     },
     {{Kind::LinkedSet, "textures"}, {Kind::LinkedSet, "textures_lato"}}},
    // The active set in any spelling is the active set, as Windows and a host in a Wine prefix
    // see it, on either file system; two spellings are two sets, named once, as such.
    {"ActiveSetInAnotherCase",
     [](HostFolder& host, TestFileSystem&) { renameFolder(host, "textures", "Textures"); },
     {}},
    {"ActiveSetInAnotherCaseBesideOneParkedSet",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures", "Textures");
         std::filesystem::remove_all(host.root() / "textures_wiosna");
         std::filesystem::remove_all(host.root() / "textures_jesien");
     },
     {}},
    {"ActiveSetInAnotherCaseIsAFile",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures", "textures_zima");
         host.addFile("Textures");
     },
     {{Kind::ActiveIsNotAFolder, "Textures"}}},
    {"TwoSpellingsOfTheActiveSet",
     [](HostFolder& host, TestFileSystem&) { host.addSet("Textures", "lato", "other summer"); },
     {{Kind::NamesDifferInCase, "Textures,textures"}}},
    {"TwoSpellingsOfTheActiveSetIgnoringCase",
     [](HostFolder& host, TestFileSystem& files) {
         files.ignoreCase = true;
         host.addSet("Textures", "lato", "other summer");
     },
     {{Kind::NamesDifferInCase, "Textures,textures"}}},
    {"TwoOtherSpellingsOfTheActiveSet",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures", "TEXTURES");
         host.addSet("Textures", "zima", "other winter");
     },
     {{Kind::NamesDifferInCase, "TEXTURES,Textures"}}},
    {"FolderOfAnotherSeasonInAnotherCase",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures_lato", "textures_Zima");
     },
     {{Kind::WrongFolderName, "textures_Zima"}}},
};

// The sample sets in a folder of their own, seen through the test's file system.
template <class Case>
class SampleFolder : public testing::TestWithParam<Case> {
  protected:
    SampleFolder() { testing_host::addSampleSets(host); }

    HostFolder host;
    TestFileSystem files{host.programDirectory()};
};

using FolderState = SampleFolder<StateCase>;

TEST_P(FolderState, NamesEveryProblemAndChangesNothing) {
    GetParam().arrange(host, files);
    const auto before = host.tree();
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    EXPECT_FALSE(state.switchRunning);
    EXPECT_EQ(named(state.problems), GetParam().problems);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

INSTANTIATE_TEST_SUITE_P(State, FolderState, testing::ValuesIn(kStateCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A set that names a season whose set lies elsewhere already says where, so that its step is the
// marker's, not a rename to a taken name.
TEST_F(FolderState, AWrongNameSaysWhereItsMarkersSeasonLiesAlready) {
    host.writeMarker("textures_wiosna", "lato\r\n");
    host.writeMarker("textures_jesien", "wiosna\r\n");
    renameFolder(host, "textures_wiosna", "textures_wiosna (2)");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (const switching::StateProblem& problem : state.problems) {
        found.emplace_back(problem.folder, problem.folders);
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"textures_jesien", {}},
        {"textures_wiosna (2)", {"textures_lato"}},
    };
    EXPECT_EQ(found, expected);
}

// Whether a value of Kind is one of its kinds. The switch names every kind (-Wswitch, an error in
// these builds), so a kind added to the state finder does not build until it is named here, and
// then needs a case of one fault below.
constexpr bool isKind(Kind kind) {
    switch (kind) {
        case Kind::NoActiveSet:
        case Kind::ActiveIsNotAFolder:
        case Kind::SetIsNotAFolder:
        case Kind::MarkerMissing:
        case Kind::MarkerUnreadable:
        case Kind::UnusableMarkerValue:
        case Kind::UnknownSeason:
        case Kind::WrongFolderName:
        case Kind::SeveralFolders:
        case Kind::Unreachable:
        case Kind::SetInUse:
        case Kind::LinkedSet:
        case Kind::NamesDifferInCase:
            return true;
    }
    return false;
}

// Each kind of problem has a case of one fault in the table above, which it is the only problem
// of. The kinds are numbered from 0 as declared.
TEST(FolderStateCases, EachKindOfProblemHasACaseOfOneFaultAndOneProblem) {
    for (int value = 0; isKind(static_cast<Kind>(value)); ++value) {
        const Kind kind = static_cast<Kind>(value);
        EXPECT_TRUE(std::any_of(std::begin(kStateCases), std::end(kStateCases),
                                [kind](const StateCase& stateCase) {
                                    return stateCase.problems.size() == 1 &&
                                           stateCase.problems[0].kind == kind;
                                }))
            << "no case of one fault for kind " << value;
    }
}

// A numbered copy is the swap's and the shell's name for a taken one: " (n)" with n from 2, in
// plain digits. Summer's set under a copy's name is summer's set misnamed; under any other it is
// a folder that no season chooses.
TEST(NumberedCopies, AreTheNamesEndingInANumberFromTwo) {
    struct Case {
        const char* name;
        bool copy;
    };
    const Case cases[] = {
        {"textures_lato (2)", true},      {"textures_lato (9)", true},
        {"textures_lato (10)", true},     {"textures_lato (12345678901234567890)", true},
        {"textures_lato (1)", false},     {"textures_lato (0)", false},
        {"textures_lato (02)", false},    {"textures_lato ()", false},
        {"textures_lato (2a)", false},    {"textures_lato (-2)", false},
        {"textures_lato ( 2)", false},    {"textures_lato(2)", false},
        {"textures_lato  (2)", false},    {"textures_lato (2", false},
        {"textures_lato (2) (3)", false}, {"textures_lato (2)x", false},
    };
    for (const Case& c : cases) {
        HostFolder host;
        testing_host::addSampleSets(host);
        renameFolder(host, "textures_lato", c.name);
        TestFileSystem files{host.programDirectory()};
        const switching::FolderState state =
            switching::inspectFolder(files, host.programDirectory());
        EXPECT_EQ(
            named(state.problems),
            (std::vector<Named>{{c.copy ? Kind::WrongFolderName : Kind::Unreachable, c.name}}))
            << c.name;
    }
}

// On Linux a marker's bytes reach the listing as they are; those that are not UTF-8 are shown
// escaped, which both front ends print as they get it.
TEST_F(FolderState, ShowsMarkerBytesThatAreNotTextEscaped) {
    host.writeMarker("textures_lato", "lat\xb3\r\n");  // "łat" in Windows-1250
    host.writeMarker("textures_wiosna", "wiosna\xff\r\n");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    std::vector<std::pair<std::string, std::string>> values;
    for (const switching::SetState& set : state.parked) {
        values.emplace_back(set.folder, set.marker.value);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"textures_jesien", "jesien"},
        {"textures_lato", "lat\\xB3"},
        {"textures_wiosna", "wiosna\\xFF"},
    };
    EXPECT_EQ(values, expected);
}

// Each set is listed as it is spelled on disk: the active set in another spelling, and beside
// "textures" such a second set among the others, with what its marker says.
TEST_F(FolderState, ListsTheActiveSetAsItIsSpelled) {
    renameFolder(host, "textures", "Textures");
    switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    ASSERT_TRUE(state.hasActive);
    EXPECT_EQ(state.active.folder, "Textures");
    EXPECT_EQ(state.active.marker.season, &switching::kSeasons[3]);
    EXPECT_EQ(state.parked.size(), 3u);

    host.addSet("textures", "lato", "other summer");
    state = switching::inspectFolder(files, host.programDirectory());
    ASSERT_TRUE(state.hasActive);
    EXPECT_EQ(state.active.folder, "textures");
    ASSERT_EQ(state.parked.size(), 4u);
    EXPECT_EQ(state.parked.back().folder, "Textures");
    EXPECT_EQ(state.parked.back().marker.season, &switching::kSeasons[3]);
    // Held, it is named as any set is.
    EXPECT_EQ(files.askedHolders.size(), 5u);
}

TEST_F(FolderState, ListsTheActiveSetAndTheParkedOnesByName) {
    host.addSet("textures_zima", "zi\x01ma", "odd winter");
    host.removeMarker("textures_lato");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    ASSERT_TRUE(state.hasActive);
    EXPECT_EQ(state.active.folder, "textures");
    EXPECT_EQ(state.active.marker.kind, switching::MarkerReading::Kind::Season);
    EXPECT_EQ(state.active.marker.season, &switching::kSeasons[3]);
    using Reading = switching::MarkerReading::Kind;
    const std::vector<std::tuple<std::string, Reading, std::string>> expected = {
        {"textures_jesien", Reading::Season, "jesien"},
        {"textures_lato", Reading::Missing, ""},
        {"textures_wiosna", Reading::Season, "wiosna"},
        {"textures_zima", Reading::Unusable, "zi?ma"},
    };
    ASSERT_EQ(state.parked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(state.parked[i].folder, std::get<0>(expected[i]));
        EXPECT_EQ(state.parked[i].marker.kind, std::get<1>(expected[i]));
        EXPECT_EQ(state.parked[i].marker.value, std::get<2>(expected[i]));
    }
}

// An item that is no folder where a set belongs: the state names it as what it is, and a swap
// that meets it refuses in the same terms, renaming nothing. A link to a folder is a set.
struct ItemInTheWay {
    const char* name;
    std::function<void(HostFolder& host)> arrange;
    const char* item;  // the item the state and the refusal name; null for none
    bool brokenLink;
    bool active;            // "textures" itself
    const char* chosenKey;  // the swap tried
    bool swapGoesThrough;   // the swap does not meet the item (or the item is a set)
};

void PrintTo(const ItemInTheWay& item, std::ostream* out) {
    *out << item.name;
}

void replaceWithLink(HostFolder& host, const std::string& name, const std::string& target) {
    std::filesystem::remove_all(host.root() / name);
    std::filesystem::create_symlink(target, host.root() / name);
}

const ItemInTheWay kItemsInTheWay[] = {
    {"FileAtTheChosenSet",
     [](HostFolder& host) {
         std::filesystem::remove_all(host.root() / "textures_jesien");
         host.addFile("textures_jesien");
     },
     "textures_jesien", false, false, "jesien", false},
    {"BrokenLinkAtTheChosenSet",
     [](HostFolder& host) { replaceWithLink(host, "textures_jesien", "nowhere"); },
     "textures_jesien", true, false, "jesien", false},
    {"LinkToAFileAtTheChosenSet",
     [](HostFolder& host) {
         host.addFile("jesien.txt");
         replaceWithLink(host, "textures_jesien", "jesien.txt");
     },
     "textures_jesien", false, false, "jesien", false},
    {"FileAtTheParkingName", [](HostFolder& host) { host.addFile("textures_zima"); },
     "textures_zima", false, false, "lato", false},
    {"BrokenLinkAtTheParkingName",
     [](HostFolder& host) {
         std::filesystem::create_symlink("nowhere", host.root() / "textures_zima");
     },
     "textures_zima", true, false, "lato", false},
    // Only a numbered name: the active set still parks under its own.
    {"FileAtACollisionName", [](HostFolder& host) { host.addFile("textures_lato (2)"); },
     "textures_lato (2)", false, false, "lato", true},
    {"BrokenLinkAtACollisionName",
     [](HostFolder& host) {
         std::filesystem::create_symlink("nowhere", host.root() / "textures_jesien (2)");
     },
     "textures_jesien (2)", true, false, "lato", true},
    {"FileAsTheActiveSet",
     [](HostFolder& host) {
         renameFolder(host, "textures", "textures_zima");
         host.addFile("textures");
     },
     "textures", false, true, "lato", false},
    {"BrokenLinkAsTheActiveSet",
     [](HostFolder& host) {
         renameFolder(host, "textures", "textures_zima");
         std::filesystem::create_symlink("nowhere", host.root() / "textures");
     },
     "textures", true, true, "lato", false},
    {"LinkToAFileAsTheActiveSet",
     [](HostFolder& host) {
         renameFolder(host, "textures", "textures_zima");
         host.addFile("zima.txt");
         std::filesystem::create_symlink("zima.txt", host.root() / "textures");
     },
     "textures", false, true, "lato", false},
    {"LinkToAFolderIsASet",
     [](HostFolder& host) {
         renameFolder(host, "textures_jesien", "jesien");
         std::filesystem::create_directory_symlink("jesien", host.root() / "textures_jesien");
     },
     nullptr, false, false, "jesien", true},
    // Files that only start like a set are none of the tool's business.
    {"OtherFilesAreLeftAlone",
     [](HostFolder& host) {
         host.addFile("textures.zip");
         host.addFile("textures_lato.txt");
     },
     nullptr, false, false, "lato", true},
};

using ItemsInASetsPlace = SampleFolder<ItemInTheWay>;

TEST_P(ItemsInASetsPlace, AreNamedAsWhatTheyAreAndRefuseTheSwapThatMeetsThem) {
    const ItemInTheWay& item = GetParam();
    item.arrange(host);
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    const auto problem =
        std::find_if(state.problems.begin(), state.problems.end(), [](const auto& found) {
            return found.kind == Kind::SetIsNotAFolder || found.kind == Kind::ActiveIsNotAFolder;
        });
    if (item.item == nullptr) {
        EXPECT_TRUE(state.problems.empty()) << state.problems.size() << " problems";
    } else {
        ASSERT_NE(problem, state.problems.end()) << "the item is not named";
        EXPECT_EQ(problem->kind, item.active ? Kind::ActiveIsNotAFolder : Kind::SetIsNotAFolder);
        EXPECT_EQ(problem->folder, item.item);
        EXPECT_EQ(problem->brokenLink, item.brokenLink);
    }

    const auto before = host.tree();
    const switching::SwapResult result = swapTo(files, host, item.chosenKey);
    if (item.swapGoesThrough) {
        EXPECT_TRUE(result.outcome == switching::SwapResult::Outcome::Swapped ||
                    result.outcome == switching::SwapResult::Outcome::Activated);
        return;
    }
    ASSERT_EQ(result.outcome, switching::SwapResult::Outcome::Refused);
    using Refusal = switching::Refusal::Kind;
    EXPECT_EQ(result.refusal->kind,
              item.active ? Refusal::ActiveIsNotAFolder : Refusal::SetIsNotAFolder);
    EXPECT_EQ(result.refusal->folder, item.item);
    EXPECT_EQ(result.refusal->brokenLink, item.brokenLink);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

INSTANTIATE_TEST_SUITE_P(State, ItemsInASetsPlace, testing::ValuesIn(kItemsInTheWay),
                         [](const auto& test) { return std::string(test.param.name); });

// The chosen set's marker must name its season, or the set, once active, would be parked under
// a wrong name (or none) by the next swap. Whatever else it says, or when it cannot be read, the
// user is asked before anything moves; answered "Nie", nothing is renamed. Each case runs with
// names told apart by case and with case ignored, with and without an active set.
struct ChosenMarker {
    const char* name;
    std::function<void(HostFolder& host, TestFileSystem& files)> arrange;  // textures_lato's
    switching::MarkerReading::Kind reading;  // as the question carries it
    bool matches;  // the season in other letters: a match on either file system
};

void PrintTo(const ChosenMarker& marker, std::ostream* out) {
    *out << marker.name;
}

bool isChosenMarker(const switching::Path& path) {
    return path.ends_with("textures_lato/!dontremove.txt");
}

using Reading = switching::MarkerReading::Kind;

const ChosenMarker kChosenMarkers[] = {
    {"OtherSeason",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "jesien\r\n"); },
     Reading::Season, false},
    {"TheActiveSeason",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "zima\r\n"); },
     Reading::Season, false},
    {"SeasonInOtherLetters",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "LaTo\r\n"); },
     Reading::Season, true},
    {"ValueOfNoSeason",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "lato2\r\n"); },
     Reading::OtherValue, false},
    {"EmptyValue", [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", ""); },
     Reading::OtherValue, false},
    {"UnusableValue",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "lato."); },
     Reading::Unusable, false},
    {"Missing", [](HostFolder& host, TestFileSystem&) { host.removeMarker("textures_lato"); },
     Reading::Missing, false},
    {"AFolder",
     [](HostFolder& host, TestFileSystem&) {
         host.removeMarker("textures_lato");
         std::filesystem::create_directory(host.root() / "textures_lato" / "!dontremove.txt");
     },
     Reading::Unreadable, false},
    {"CannotBeOpened",
     [](HostFolder&, TestFileSystem& files) {
         files.openFault = [](const switching::Path& path) -> std::optional<switching::SystemCode> {
             if (isChosenMarker(path)) {
                 return testing_host::errnoCode(EACCES);
             }
             return std::nullopt;
         };
     },
     Reading::Unreadable, false},
    {"ReadFails",
     [](HostFolder&, TestFileSystem& files) {
         // Opened, then every read of it fails.
         auto opened = std::make_shared<bool>(false);
         files.openFault = [opened](const switching::Path& path) {
             *opened = isChosenMarker(path);
             return std::optional<switching::SystemCode>();
         };
         files.readFault = [opened](int) -> std::optional<switching::SystemCode> {
             if (*opened) {
                 return testing_host::errnoCode(EIO);
             }
             return std::nullopt;
         };
     },
     Reading::Unreadable, false},
};

using ChosenSetsMarker =
    SampleFolder<std::tuple<ChosenMarker, bool /* ignoreCase */, bool /* withoutActiveSet */>>;

TEST_P(ChosenSetsMarker, OfAnotherSeasonOrUnreadableIsAskedAboutAndNoRenamesNothing) {
    const auto& [marker, ignoreCase, withoutActiveSet] = GetParam();
    files.ignoreCase = ignoreCase;
    if (withoutActiveSet) {
        renameFolder(host, "textures", "textures_zima");
    }
    marker.arrange(host, files);
    const auto before = host.tree();
    std::vector<switching::Confirmation> asked;
    // "Tak" to making a set active where there is none, "Nie" to everything else.
    const switching::SwapResult result =
        swapTo(files, host, "lato", switching::kLooksPatience,
               [&asked](const switching::Confirmation& confirmation) {
                   asked.push_back(confirmation);
                   return confirmation.question ==
                          switching::Confirmation::Question::ActivateWithoutActiveSet;
               });
    using Question = switching::Confirmation::Question;
    const auto mismatch = std::find_if(asked.begin(), asked.end(), [](const auto& confirmation) {
        return confirmation.question == Question::ActivateMismatchedSet;
    });

    if (marker.matches) {
        EXPECT_EQ(mismatch, asked.end()) << "a matching marker was asked about";
        EXPECT_EQ(result.outcome, withoutActiveSet ? switching::SwapResult::Outcome::Activated
                                                   : switching::SwapResult::Outcome::Swapped);
        EXPECT_EQ(host.tree().at("textures"), before.at("textures_lato"));
        return;
    }
    ASSERT_NE(mismatch, asked.end()) << "the swap did not ask about the chosen set's marker";
    EXPECT_EQ(mismatch->folder, "textures_lato");
    EXPECT_EQ(mismatch->marker, "textures_lato/!dontremove.txt");
    EXPECT_EQ(mismatch->chosenMarker.kind, marker.reading);
    EXPECT_FALSE(mismatch->yesIsDefault);
    ASSERT_EQ(result.outcome, switching::SwapResult::Outcome::Declined);
    EXPECT_EQ(result.declined->question, Question::ActivateMismatchedSet);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);

    // With no one to ask, the same swap renames nothing either.
    EXPECT_EQ(swapTo(files, host, "lato").outcome, switching::SwapResult::Outcome::Declined);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

INSTANTIATE_TEST_SUITE_P(Swap, ChosenSetsMarker,
                         testing::Combine(testing::ValuesIn(kChosenMarkers), testing::Bool(),
                                          testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) ? "_IgnoringCase"
                                                             : "_TellingCaseApart") +
                                    (std::get<2>(test.param) ? "_WithoutActiveSet" : "");
                         });

// What the messages ask the marker to say: the season the folder's name gives, if it gives one.
TEST_F(FolderState, ProblemsCarryTheSeasonTheirFoldersNameGives) {
    host.removeMarker("textures");
    host.removeMarker("textures_lato");
    host.writeMarker("textures_wiosna", "jesien\n");
    renameFolder(host, "textures_jesien", "textures_jesien (2)");
    host.writeMarker("textures_jesien (2)", "");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    std::vector<std::tuple<Kind, std::string, std::string>> found;
    for (const switching::StateProblem& problem : state.problems) {
        if (problem.kind != Kind::SeveralFolders) {
            found.emplace_back(problem.kind, problem.folder, problem.folderSeason);
        }
    }
    const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
        {Kind::MarkerMissing, "textures", ""},
        {Kind::UnknownSeason, "textures_jesien (2)", "jesien"},
        {Kind::MarkerMissing, "textures_lato", "lato"},
        {Kind::WrongFolderName, "textures_wiosna", "wiosna"},
    };
    EXPECT_EQ(found, expected);
}

TEST_F(FolderState, AFolderThatCannotBeListedIsTheListingsFailure) {
    files.listFault = [](const switching::Path&) {
        return std::optional(testing_host::errnoCode(EACCES));
    };
    try {
        switching::inspectFolder(files, host.programDirectory());
        ADD_FAILURE() << "a folder that cannot be listed was listed";
    } catch (const switching::FileError& error) {
        EXPECT_EQ(error.operation(), switching::FileOperation::ListFolder);
        EXPECT_EQ(error.path(), host.programDirectory());
        EXPECT_EQ(error.code(), switching::errnoCode(EACCES));
    }
}

// A folder that can be entered but not read (as another user sees a folder of mode 0333): the
// lock and the listing fail, and each says so of itself.
TEST_F(FolderState, AFolderThatCannotBeOpenedIsTheLocksFailure) {
    files.lockFault = [](const switching::Path&) {
        return std::optional(testing_host::errnoCode(EACCES));
    };
    try {
        switching::inspectFolder(files, host.programDirectory());
        ADD_FAILURE() << "a folder that cannot be locked was read";
    } catch (const switching::FileError& error) {
        EXPECT_EQ(error.operation(), switching::FileOperation::LockFolder);
        EXPECT_EQ(error.path(), host.programDirectory());
    }
}

// A swap holding the folder while the state is read: the look waits, then says a switch runs
// rather than reporting the folders it is moving.
TEST_F(FolderState, ARunningSwitchIsSaidNotListed) {
    const auto held = files.lockFolder(host.programDirectory(), switching::FolderUse::Switch);
    ASSERT_TRUE(held);
    const switching::FolderState state =
        switching::inspectFolder(files, host.programDirectory(), std::chrono::milliseconds(50));
    EXPECT_TRUE(state.switchRunning);
    EXPECT_TRUE(state.problems.empty());
    EXPECT_TRUE(state.parked.empty());
}

TEST_F(FolderState, ASwitchThatEndsWithinThePatienceIsWaitedFor) {
    auto held = files.lockFolder(host.programDirectory(), switching::FolderUse::Switch);
    ASSERT_TRUE(held);
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.reset();
    });
    const switching::FolderState state =
        switching::inspectFolder(files, host.programDirectory(), std::chrono::seconds(10));
    release.join();
    EXPECT_FALSE(state.switchRunning);
    EXPECT_TRUE(state.hasActive);
    EXPECT_TRUE(state.problems.empty());
}

// Looks share the folder with each other, and a swap is not turned away by one: it waits for
// the look to end, and only then renames.
TEST_F(FolderState, ASwapWaitsForALookInsteadOfBeingRefused) {
    auto look = files.lockFolder(host.programDirectory(), switching::FolderUse::Look);
    ASSERT_TRUE(look);
    EXPECT_TRUE(files.lockFolder(host.programDirectory(), switching::FolderUse::Look));
    std::atomic<bool> released = false;
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        look.reset();
    });
    TestFileSystem swapFiles{host.programDirectory()};
    swapFiles.renameFault = [&](int, const switching::Path&, const switching::Path&) {
        EXPECT_TRUE(released) << "a rename while a look was reading";
        return std::optional<switching::RenameResult>();
    };
    const switching::SwapResult result = swapTo(swapFiles, host, "lato");
    release.join();
    EXPECT_EQ(result.outcome, switching::SwapResult::Outcome::Swapped);
    EXPECT_EQ(host.tree().at("textures"), testing_host::kSummer);
}

// A look that never ends (a stopped program) holds a swap only so long; then the swap renames
// nothing and says so, rather than say that another swap runs.
TEST_F(FolderState, ALookThatDoesNotEndRefusesTheSwapAfterItsPatience) {
    const auto look = files.lockFolder(host.programDirectory(), switching::FolderUse::Look);
    ASSERT_TRUE(look);
    const auto before = host.tree();
    const switching::SwapResult result = swapTo(files, host, "lato", std::chrono::milliseconds(50));
    ASSERT_EQ(result.outcome, switching::SwapResult::Outcome::Refused);
    EXPECT_EQ(result.refusal->kind, switching::Refusal::Kind::LookNotEnding);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

// While a look reads the folder (here: as it lists it), a second look reads it too, and a swap
// that starts then waits for the look rather than taking the folder or being turned away as if
// another swap ran. A look that took a switch's lock would fail both, and every time.
TEST_F(FolderState, ALookSharesTheFolderWithLooksAndHoldsASwapBack) {
    std::optional<switching::FolderState> secondLook;
    std::optional<switching::SwapResult> swap;
    TestFileSystem lookFiles{host.programDirectory()};
    lookFiles.listFault = [&](const switching::Path&) {
        if (!secondLook) {
            secondLook = switching::inspectFolder(files, host.programDirectory(),
                                                  std::chrono::milliseconds(0));
            swap = swapTo(files, host, "lato", std::chrono::milliseconds(0));
        }
        return std::nullopt;
    };
    const switching::FolderState look =
        switching::inspectFolder(lookFiles, host.programDirectory());
    EXPECT_FALSE(look.switchRunning);
    EXPECT_TRUE(look.problems.empty());
    ASSERT_TRUE(secondLook);
    EXPECT_FALSE(secondLook->switchRunning);
    EXPECT_TRUE(secondLook->hasActive);
    ASSERT_EQ(swap->outcome, switching::SwapResult::Outcome::Refused);
    EXPECT_EQ(swap->refusal->kind, switching::Refusal::Kind::LookNotEnding);
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), testing_host::kStart);
}

// The wait for a running swap only looks: a look that reads the folder at the moment it tries
// the lock is not told that a switch runs.
TEST_F(FolderState, TheWaitForASwapTriesALooksLock) {
    std::optional<switching::FolderState> look;
    TestFileSystem waitFiles{host.programDirectory()};
    waitFiles.whileLocked = [&](switching::FolderUse) {
        look =
            switching::inspectFolder(files, host.programDirectory(), std::chrono::milliseconds(0));
    };
    switching::waitWhileASwapRuns(waitFiles, host.programDirectory(), [] { return false; });
    ASSERT_TRUE(look);
    EXPECT_FALSE(look->switchRunning);
    EXPECT_TRUE(look->hasActive);
}

// Two threads keep looking at the folder through the real lock while a third swaps back and
// forth, each swap starting while a look is reading: no swap is turned away, and no look sees
// the sets half moved.
TEST_F(FolderState, LooksRacingSwapsNeverRefuseOne) {
    constexpr int kSwaps = 100;
    std::atomic<bool> swapping = true;
    std::atomic<int> reading = 0;
    auto looker = [&] {
        TestFileSystem lookFiles{host.programDirectory()};
        // The listing comes under the look's lock; a look holds it a little longer there.
        lookFiles.listFault = [&](const switching::Path&) {
            ++reading;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --reading;
            return std::optional<switching::SystemCode>();
        };
        while (swapping) {
            const switching::FolderState state =
                switching::inspectFolder(lookFiles, host.programDirectory());
            EXPECT_TRUE(state.switchRunning || state.problems.empty());
        }
    };
    std::thread first(looker), second(looker);
    TestFileSystem swapFiles{host.programDirectory()};
    std::vector<std::string> refused;
    for (int swap = 0; swap < kSwaps; ++swap) {
        while (reading == 0) {
            std::this_thread::yield();
        }
        const switching::SwapResult result =
            swapTo(swapFiles, host, swap % 2 == 0 ? "lato" : "zima");
        if (result.outcome != switching::SwapResult::Outcome::Swapped) {
            refused.push_back(std::to_string(swap) + ": outcome " +
                              std::to_string(static_cast<int>(result.outcome)));
        }
    }
    swapping = false;
    first.join();
    second.join();
    EXPECT_TRUE(refused.empty()) << refused.size() << " of " << kSwaps
                                 << " swaps refused, the first " << refused[0];
}

// A real swap of the sample host to summer in a thread of its own, each rename slowed, through
// a file system of its own; constructed once the first rename has begun.
class SlowSwap {
  public:
    explicit SlowSwap(const HostFolder& host) : files_(host.programDirectory()) {
        files_.renameFault = [this](int number, const switching::Path&, const switching::Path&) {
            if (number == 1) {
                renaming_.set_value();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return std::optional<switching::RenameResult>();  // then the real rename
        };
        thread_ = std::thread([this, directory = host.programDirectory()] {
            const switching::SwapRequest request{
                .programDirectory = directory,
                .chosenKey = "lato",
                .rename =
                    [this](const switching::Path& from, const switching::Path& to) {
                        return files_.renameFolder(from, to, {});
                    },
                .confirm = {},
            };
            result_ = switching::switchSeason(files_, request);
            done_ = true;
        });
        renaming_.get_future().wait();
    }
    ~SlowSwap() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    SlowSwap(const SlowSwap&) = delete;
    SlowSwap& operator=(const SlowSwap&) = delete;

    bool done() const { return done_; }
    // Waits for the swap's end: it swapped, with two renames.
    void expectSwapped() {
        thread_.join();
        EXPECT_EQ(result_.outcome, switching::SwapResult::Outcome::Swapped);
        EXPECT_EQ(files_.renames, 2);
    }

  private:
    TestFileSystem files_;
    std::promise<void> renaming_;
    std::atomic<bool> done_ = false;
    switching::SwapResult result_;
    std::thread thread_;
};

// Short looks give up while the swap holds the folder; every fourth, a patient one, waits for
// its end.
std::chrono::milliseconds patienceOfLook(int look) {
    return look % 4 == 3 ? std::chrono::milliseconds(10'000) : std::chrono::milliseconds(5);
}

// Each look during a slow swap says that a switch runs or gives the whole state before or after
// it, never a set that the swap is moving as missing or misnamed.
TEST_F(FolderState, ALookDuringASlowSwapSeesAWholeStateOrARunningSwitch) {
    SlowSwap swap(host);
    int running = 0, whole = 0;
    for (int look = 0; !swap.done() || whole == 0; ++look) {
        const switching::FolderState state =
            switching::inspectFolder(files, host.programDirectory(), patienceOfLook(look));
        if (state.switchRunning) {
            ++running;
            EXPECT_FALSE(state.hasActive);
            EXPECT_TRUE(state.parked.empty());
            EXPECT_TRUE(state.problems.empty());
            continue;
        }
        ++whole;
        EXPECT_TRUE(state.problems.empty())
            << "look " << look << ": " << state.problems.size() << " problems, the first of kind "
            << static_cast<int>(state.problems.front().kind);
        ASSERT_TRUE(state.hasActive) << "look " << look;
        EXPECT_EQ(state.parked.size(), 3u) << "look " << look;
        const switching::Season* active = state.active.marker.season;
        EXPECT_TRUE(active == &switching::kSeasons[3] || active == &switching::kSeasons[1])
            << "look " << look << ": the active set is neither winter's nor summer's";
    }
    swap.expectSwapped();
    EXPECT_GT(running, 0) << "no look met the running swap";
    const switching::FolderState after = switching::inspectFolder(files, host.programDirectory());
    ASSERT_TRUE(after.hasActive);
    EXPECT_EQ(after.active.marker.season, &switching::kSeasons[1]);
    EXPECT_TRUE(after.problems.empty());
}

// zmien stan during the same slow swap: it says that a switch runs (exit 1) or that it found no
// problem (exit 0), never a problem. Its patience is the default one, which outlasts this swap.
TEST_F(FolderState, ZmienStanDuringASlowSwapNamesNoProblem) {
    SlowSwap swap(host);
    int looks = 0;
    while (!swap.done() || looks == 0) {
        std::string out, err;
        const int code = zmien::run(
            {"stan"}, files,
            [&](platform::Stream stream, std::string_view text) {
                (stream == platform::Stream::Error ? err : out) += text;
            },
            [] { return std::chrono::year_month_day{}; });
        ++looks;
        const bool running = out.find("trwa właśnie zmiana zestawu tekstur") != std::string::npos;
        EXPECT_EQ(code, running ? zmien::kFailed : zmien::kDone) << out << err;
        if (!running) {
            EXPECT_NE(out.find("Nie znaleziono problemów."), std::string::npos) << out << err;
        }
        EXPECT_EQ(out.find("Problemy"), std::string::npos) << out;
    }
    swap.expectSwapped();
}

TEST_F(FolderState, SeasonsWithASetAreTheParkedFoldersAndTheActiveMarkers) {
    std::filesystem::remove_all(host.root() / "textures_lato");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    std::vector<std::string> keys;
    for (const switching::Season* season : switching::seasonsWithASet(state, false)) {
        keys.emplace_back(season->key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"wiosna", "jesien", "zima"}));
}

// A key in another case chooses its season on either file system; a collision name, a prefix in
// another case where case counts, or a value of no season chooses none.
TEST_F(FolderState, SeasonsWithASetTakeTheKeysInAnyCase) {
    struct Case {
        bool ignoreCase;
        std::vector<std::string> keys;
    };
    renameFolder(host, "textures_lato", "textures_LATO");
    renameFolder(host, "textures_wiosna", "Textures_Wiosna");
    renameFolder(host, "textures_jesien", "textures_Jesien (2)");
    host.writeMarker("textures", "Zima\r\n");
    for (const Case& c : {Case{false, {"lato", "zima"}}, Case{true, {"wiosna", "lato", "zima"}}}) {
        files.ignoreCase = c.ignoreCase;
        const switching::FolderState state =
            switching::inspectFolder(files, host.programDirectory());
        std::vector<std::string> keys;
        for (const switching::Season* season : switching::seasonsWithASet(state, c.ignoreCase)) {
            keys.emplace_back(season->key);
        }
        EXPECT_EQ(keys, c.keys) << "ignoring case: " << c.ignoreCase;
    }
}

}  // namespace
