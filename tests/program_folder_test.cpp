#include "app/window_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/headless_ui.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/test_file_system.h"

namespace {

using testing_host::HostFolder;
using testing_host::TestFileSystem;

// The window started with the given arguments, the program lying in programHost.
struct Started {
    program_folder::WindowStart start;
    std::vector<testing_ui::Message> messages;
    std::vector<std::string> chooserTitles;
};

Started startWindow(const HostFolder& programHost, const std::vector<std::string>& arguments,
                    bool askWithoutSet, std::optional<std::string> chosen = std::nullopt,
                    bool ignoreCase = false) {
    TestFileSystem files{programHost.programDirectory()};
    files.ignoreCase = ignoreCase;
    testing_ui::HeadlessApplication application;
    application.chosenFolder = chosen;
    const std::vector<switching::Path> native(arguments.begin(), arguments.end());
    Started started{
        program_folder::windowFolder(application, files, native, askWithoutSet), {}, {}};
    started.messages = application.messages;
    started.chooserTitles = application.chooserTitles;
    return started;
}

// The host's folder named on the command line, full and relative; the program lies elsewhere.
TEST(WindowFolder, NamedFolderIsUsedWhereverTheProgramLies) {
    HostFolder host, programHost;
    testing_host::addSampleSets(host);
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(host.root().parent_path());
    const std::string relative = host.root().filename().string();
    for (const std::string& named : {host.root().string(), host.root().string() + "/", relative}) {
        const Started started = startWindow(programHost, {named}, true);
        EXPECT_EQ(started.start.directory, host.programDirectory()) << named;
        EXPECT_TRUE(started.start.named) << named;
        EXPECT_TRUE(started.messages.empty()) << named;
        EXPECT_TRUE(started.chooserTitles.empty()) << named;
    }
    std::filesystem::current_path(saved);
}

// What cannot be a folder ends the program after the failure box, having asked nothing.
// What the report of a folder that is not there, or no folder, asks for.
const std::string kNameTheHostFolder =
    "Podaj katalog symulatora: ten, w którym leży folder textures.";

TEST(WindowFolder, WrongArgumentsAreReportedAndEndTheProgram) {
    HostFolder host;
    host.addFile("plik");
    const std::string root = host.root().string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        int exitCode;
    };
    const Case cases[] = {
        {{root + "/brak"}, "Nie ma katalogu " + root + "/brak. " + kNameTheHostFolder, 1},
        {{root + "/brak/dalej"},
         "Nie ma katalogu " + root + "/brak/dalej. " + kNameTheHostFolder,
         1},
        {{root + "/plik"}, root + "/plik nie jest katalogiem. " + kNameTheHostFolder, 1},
        {{root, root},
         "Za dużo argumentów. Podaj co najwyżej jeden: katalog symulatora, w którym leży folder "
         "textures.",
         2},
    };
    for (const Case& c : cases) {
        const Started started = startWindow(host, c.arguments, true);
        EXPECT_FALSE(started.start.directory) << c.message;
        EXPECT_EQ(started.start.exitCode, c.exitCode) << c.message;
        ASSERT_EQ(started.messages.size(), 1u) << c.message;
        EXPECT_EQ(started.messages[0].text, c.message);
        EXPECT_EQ(started.messages[0].icon, platform::MessageIcon::Error);
        EXPECT_TRUE(started.chooserTitles.empty()) << c.message;
    }
}

// Started bare, the window works in its own folder when a texture set lies there, and asks
// only where none does (and only where it is asked to: not on Windows).
TEST(WindowFolder, BareStartAsksOnlyWhenItsOwnFolderHoldsNoSet) {
    struct Case {
        const char* name;
        std::vector<std::string> folders, files;
        bool askWithoutSet;
        bool asks;
        bool ignoreCase =
            false;  // the sets are named as a file system that ignores case names them
    };
    const Case cases[] = {
        {"active set", {"textures"}, {}, true, false},
        {"a parked set only", {"textures_lato"}, {}, true, false},
        {"a collision name only", {"textures_zima (2)"}, {}, true, false},
        {"empty", {}, {}, true, true},
        {"files named like sets", {"inne"}, {"textures", "textures_zima"}, true, true},
        {"similar names", {"Textures", "texture", "tekstury"}, {}, true, true},
        {"empty, not asked to ask", {}, {}, false, false},
        {"active set in capitals, case ignored", {"TEXTURES"}, {}, true, false, true},
        {"parked set in capitals, case ignored", {"Textures_Lato"}, {}, true, false, true},
        {"similar names, case ignored", {"texture", "Tekstury"}, {}, true, true, true},
    };
    for (const Case& c : cases) {
        HostFolder own, host;
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directory(own.root() / folder);
        }
        for (const std::string& file : c.files) {
            own.addFile(file);
        }
        const Started started =
            startWindow(own, {}, c.askWithoutSet, host.root().string(), c.ignoreCase);
        EXPECT_EQ(started.chooserTitles.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(started.start.directory,
                  c.asks ? host.programDirectory() : own.programDirectory())
            << c.name;
        // A chosen folder is named in the window's status row; its own folder is not.
        EXPECT_EQ(started.start.named, c.asks) << c.name;
        EXPECT_TRUE(started.messages.empty()) << c.name;
    }
}

TEST(WindowFolder, CancellingTheChooserEndsTheProgramQuietly) {
    HostFolder own;
    const Started started = startWindow(own, {}, true, std::nullopt);
    ASSERT_EQ(started.chooserTitles.size(), 1u);
    EXPECT_EQ(started.chooserTitles[0],
              "Wskaż katalog symulatora: ten, w którym leży folder textures");
    EXPECT_FALSE(started.start.directory);
    EXPECT_EQ(started.start.exitCode, 0);
    EXPECT_TRUE(started.messages.empty());
}

// The chosen folder is resolved like a named one.
TEST(WindowFolder, ChosenFolderThatVanishedIsReported) {
    HostFolder own;
    const std::string gone = own.root().string() + "/usuniety";
    const Started started = startWindow(own, {}, true, gone);
    EXPECT_FALSE(started.start.directory);
    EXPECT_EQ(started.start.exitCode, 1);
    ASSERT_EQ(started.messages.size(), 1u);
    EXPECT_EQ(started.messages[0].text, "Nie ma katalogu " + gone + ". " + kNameTheHostFolder);
}

// Started without a folder, zmien works in its own folder when that holds a set, else in the
// current directory when that does; with neither, both are named.
TEST(UnnamedFolder, OwnFolderFirstThenTheCurrentDirectory) {
    enum class Found { Own, Current, Neither };
    struct Case {
        const char* name;
        std::vector<std::string> own, current;  // the folders each holds
        Found found;
    };
    const Case cases[] = {
        {"own folder with the active set", {"textures"}, {"textures"}, Found::Own},
        {"own folder with a parked set only", {"textures_lato"}, {"textures"}, Found::Own},
        {"installed apart, run in the host", {}, {"textures", "textures_lato"}, Found::Current},
        {"run in a host with parked sets only", {"inne"}, {"textures_zima (2)"}, Found::Current},
        {"neither", {"tekstury"}, {"texture"}, Found::Neither},
        {"files named like sets are no sets", {}, {}, Found::Neither},
    };
    const std::filesystem::path saved = std::filesystem::current_path();
    for (const Case& c : cases) {
        HostFolder own, current;
        for (const std::string& folder : c.own) {
            std::filesystem::create_directory(own.root() / folder);
        }
        for (const std::string& folder : c.current) {
            std::filesystem::create_directory(current.root() / folder);
        }
        if (c.own.empty() && c.current.empty()) {
            own.addFile("textures");
            current.addFile("textures_zima");
        }
        std::filesystem::current_path(current.root());
        TestFileSystem files{own.programDirectory()};
        const program_folder::UnnamedFolder found = program_folder::folderHoldingASet(files);
        std::filesystem::current_path(saved);
        EXPECT_EQ(found.own, own.programDirectory()) << c.name;
        EXPECT_EQ(found.current, c.found == Found::Own ? "" : current.programDirectory()) << c.name;
        const std::optional<std::string> expected =
            c.found == Found::Own       ? std::optional(own.programDirectory())
            : c.found == Found::Current ? std::optional(current.programDirectory())
                                        : std::nullopt;
        EXPECT_EQ(found.directory, expected) << c.name;
    }
}

// Run in its own folder, which holds no set, zmien looks there once and names it once.
TEST(UnnamedFolder, OwnFolderAsTheCurrentDirectoryIsLookedAtOnce) {
    HostFolder own;
    int listings = 0;
    TestFileSystem files{own.programDirectory()};
    files.listFault = [&](const switching::Path&) -> std::optional<std::error_code> {
        ++listings;
        return std::nullopt;
    };
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(own.root());
    const program_folder::UnnamedFolder found = program_folder::folderHoldingASet(files);
    std::filesystem::current_path(saved);
    EXPECT_FALSE(found.directory);
    EXPECT_EQ(found.current, own.programDirectory());
    EXPECT_EQ(listings, 1);
}

}  // namespace
