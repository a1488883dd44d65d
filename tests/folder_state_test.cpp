#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "switching/folder_state.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/test_file_system.h"

namespace {

using testing_host::HostFolder;
using testing_host::TestFileSystem;

// The four sample sets, winter active, changed by arrange.
struct StateCase {
    const char* name;
    std::function<void(HostFolder& host, TestFileSystem& files)> arrange;
    std::vector<std::string> problems;
};

void PrintTo(const StateCase& stateCase, std::ostream* out) {
    *out << stateCase.name;
}

void renameFolder(HostFolder& host, const std::string& from, const std::string& to) {
    std::filesystem::rename(host.root() / from, host.root() / to);
}

const StateCase kStateCases[] = {
    {"Clean", [](HostFolder&, TestFileSystem&) {}, {}},
    {"NoActiveSet",
     [](HostFolder& host, TestFileSystem&) { renameFolder(host, "textures", "textures_zima"); },
     {"Nie ma aktywnego zestawu tekstur (folderu textures)"}},
    {"ActiveSetIsAFile",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures", "textures_zima");
         host.addFile("textures");
     },
     {"textures nie jest folderem, więc nie ma aktywnego zestawu tekstur"}},
    {"MissingMarker",
     [](HostFolder& host, TestFileSystem&) { host.removeMarker("textures_lato"); },
     {"W folderze textures_lato nie ma pliku !dontremove.txt"}},
    {"UnreadableMarker",
     [](HostFolder&, TestFileSystem& files) {
         files.openFault = [](const switching::Path& path) -> std::optional<int> {
             return path.ends_with("textures/!dontremove.txt") ? std::optional(5) : std::nullopt;
         };
     },
     {"Nie można odczytać pliku textures/!dontremove.txt: File access denied"}},
    {"MarkerIsAFolder",
     [](HostFolder& host, TestFileSystem&) {
         host.removeMarker("textures_wiosna");
         std::filesystem::create_directory(host.root() / "textures_wiosna" / "!dontremove.txt");
     },
     {"Nie można odczytać " + (std::filesystem::temp_directory_path() / "").string()}},
    {"UnusableValue",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures", "zima."); },
     {"Plik textures/!dontremove.txt podaje nieprawidłową porę roku: „zima.”"}},
    {"ValueOfNoSeason",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_jesien", "jesień\r\n"); },
     {"Plik textures_jesien/!dontremove.txt podaje porę roku „jesień”, której nie ma wśród pór "
      "roku (wiosna, lato, jesien, zima)"}},
    {"MislabelledSet",
     [](HostFolder& host, TestFileSystem&) { host.writeMarker("textures_lato", "zima"); },
     {"Folder textures_lato ma w pliku !dontremove.txt porę roku zima, więc powinien się nazywać "
      "textures_zima",
      "Pora roku zima ma więcej niż jeden folder: textures, textures_lato"}},
    {"SetUnderANameOfNoSeason",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures_lato", "textures_stare");
     },
     {"Folder textures_stare ma w pliku !dontremove.txt porę roku lato, więc powinien się nazywać "
      "textures_lato"}},
    {"ParkedCopyOfTheActiveSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_zima (2)", "zima\r\n", "old winter");
     },
     {"Pora roku zima ma więcej niż jeden folder: textures, textures_zima (2)"}},
    {"TwoParkedFoldersOfOneSeason",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (2)", "lato\r\n", "old summer");
     },
     {"Pora roku lato ma więcej niż jeden folder: textures_lato, textures_lato (2)"}},
    // Without a marker the name tells the season.
    {"TwoFoldersOfOneSeasonOneWithoutMarker",
     [](HostFolder& host, TestFileSystem&) {
         host.addSet("textures_lato (3)", "", "old summer");
         host.removeMarker("textures_lato (3)");
     },
     {"W folderze textures_lato (3) nie ma pliku !dontremove.txt",
      "Pora roku lato ma więcej niż jeden folder: textures_lato, textures_lato (3)"}},
    {"NumberedFolderAlone",
     [](HostFolder& host, TestFileSystem&) {
         renameFolder(host, "textures_lato", "textures_lato (2)");
     },
     {"Folder textures_lato (2) ma w pliku !dontremove.txt porę roku lato, więc powinien się "
      "nazywać textures_lato"}},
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
};

class FolderState : public testing::TestWithParam<StateCase> {
  protected:
    FolderState() { testing_host::addSampleSets(host); }

    HostFolder host;
    TestFileSystem files{host.programDirectory()};
};

TEST_P(FolderState, NamesEveryProblemAndChangesNothing) {
    GetParam().arrange(host, files);
    const auto before = host.tree();
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    const std::vector<std::string>& expected = GetParam().problems;
    ASSERT_EQ(state.problems.size(), expected.size()) << testing::PrintToString(state.problems);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(state.problems[i].starts_with(expected[i])) << state.problems[i];
    }
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), before);
}

INSTANTIATE_TEST_SUITE_P(State, FolderState, testing::ValuesIn(kStateCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FolderState, ListsTheActiveSetAndTheParkedOnesByName) {
    host.addSet("textures_zima", "zi\x01ma", "odd winter");
    host.removeMarker("textures_lato");
    const switching::FolderState state = switching::inspectFolder(files, host.programDirectory());
    ASSERT_TRUE(state.hasActive);
    EXPECT_EQ(state.active.folder, "textures");
    EXPECT_EQ(state.active.season, "zima");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"textures_jesien", "jesien"},
        {"textures_lato", "brak pliku !dontremove.txt"},
        {"textures_wiosna", "wiosna"},
        {"textures_zima", "„zi?ma”"},
    };
    ASSERT_EQ(state.parked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(state.parked[i].folder, expected[i].first);
        EXPECT_EQ(state.parked[i].season, expected[i].second);
    }
}

TEST_F(FolderState, AFolderThatCannotBeListedIsAnError) {
    files.listFault = [](const switching::Path&) { return std::optional(5); };
    EXPECT_THROW(switching::inspectFolder(files, host.programDirectory()), platform::IoError);
    std::filesystem::remove_all(host.root());
    files.listFault = nullptr;
    try {
        switching::inspectFolder(files, host.programDirectory());
        ADD_FAILURE() << "a missing folder was listed";
    } catch (const platform::IoError& error) {
        EXPECT_EQ(error.code(), 2);
    }
}

}  // namespace
