#include "app/window_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "tests/support/headless_ui.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/test_file_system.h"

namespace {

using testing_host::HostFolder;
using testing_host::TestFileSystem;

// A memory of the window's folder that holds what the test gives it and records what it keeps.
struct RecordingMemory final : program_folder::FolderMemory {
    std::optional<switching::Path> recall() override { return recalled; }
    void remember(const switching::Path& folder) override { remembered.push_back(folder); }
    std::optional<switching::Path> chooserStart() override { return start; }

    std::optional<switching::Path> recalled;
    std::optional<switching::Path> start;
    std::vector<switching::Path> remembered;
};

// The window started with the given arguments, the program lying in programHost.
struct Started {
    program_folder::WindowStart start;
    std::vector<testing_ui::Message> messages;
    std::vector<testing_ui::Message> programTexts;
    std::vector<std::string> chooserTitles;
    std::vector<std::optional<switching::Path>> chooserStarts;
};

// memory: null for the Windows program, which neither remembers nor asks.
Started startWindow(const HostFolder& programHost, const std::vector<std::string>& arguments,
                    program_folder::FolderMemory* memory,
                    std::vector<std::optional<std::string>> chosen = {}, bool ignoreCase = false) {
    TestFileSystem files{programHost.programDirectory()};
    files.ignoreCase = ignoreCase;
    testing_ui::HeadlessApplication application;
    application.chosenFolders.assign(chosen.begin(), chosen.end());
    const std::vector<switching::Path> native(arguments.begin(), arguments.end());
    Started started{
        program_folder::windowFolder(application, files, native, memory), {}, {}, {}, {}};
    started.messages = application.messages;
    started.programTexts = application.programTexts;
    started.chooserTitles = application.chooserTitles;
    started.chooserStarts = application.chooserStarts;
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
        RecordingMemory memory;
        const Started started = startWindow(programHost, {named}, &memory);
        EXPECT_EQ(started.start.directory, host.programDirectory()) << named;
        EXPECT_TRUE(started.start.named) << named;
        EXPECT_TRUE(started.messages.empty()) << named;
        EXPECT_TRUE(started.chooserTitles.empty()) << named;
        // Kept for the next start, full.
        EXPECT_EQ(memory.remembered, std::vector<switching::Path>{host.programDirectory()})
            << named;
    }
    std::filesystem::current_path(saved);
}

// What the report of a folder that is not there, or no folder, asks for.
const std::string kNameTheHostFolder =
    "Podaj katalog symulatora: ten, w którym leży folder textures.";

// What cannot be a folder ends the program after the failure box, having asked nothing.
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
        {{root + "/plik"}, root + "/plik nie jest folderem. " + kNameTheHostFolder, 1},
    };
    for (const Case& c : cases) {
        RecordingMemory memory;
        const Started started = startWindow(host, c.arguments, &memory);
        EXPECT_FALSE(started.start.directory) << c.message;
        EXPECT_EQ(started.start.exitCode, c.exitCode) << c.message;
        ASSERT_EQ(started.messages.size(), 1u) << c.message;
        EXPECT_EQ(started.messages[0].text, c.message);
        EXPECT_EQ(started.messages[0].icon, platform::MessageIcon::Error);
        EXPECT_TRUE(started.chooserTitles.empty()) << c.message;
        EXPECT_TRUE(memory.remembered.empty()) << c.message;
    }
}

// Started bare, the window works in its own folder when a texture set lies there, and asks
// only where none does (and only where it is asked to: not on Windows).
TEST(WindowFolder, BareStartAsksOnlyWhenItsOwnFolderHoldsNoSet) {
    struct Case {
        const char* name;
        std::vector<std::string> folders, files;
        bool withMemory;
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
        {"similar names", {"Textures_lato", "texture", "tekstury"}, {}, true, true},
        // Windows, and a host in a Wine prefix, take it for "textures".
        {"active set in capitals", {"Textures"}, {}, true, false},
        {"empty, on Windows", {}, {}, false, false},
        {"active set in capitals, case ignored", {"TEXTURES"}, {}, true, false, true},
        {"parked set in capitals, case ignored", {"Textures_Lato"}, {}, true, false, true},
        {"similar names, case ignored", {"texture", "Tekstury"}, {}, true, true, true},
    };
    for (const Case& c : cases) {
        HostFolder own, host;
        std::filesystem::create_directory(host.root() / "textures");
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directory(own.root() / folder);
        }
        for (const std::string& file : c.files) {
            own.addFile(file);
        }
        RecordingMemory memory;
        const Started started = startWindow(own, {}, c.withMemory ? &memory : nullptr,
                                            {host.root().string()}, c.ignoreCase);
        EXPECT_EQ(started.chooserTitles.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(started.start.directory,
                  c.asks ? host.programDirectory() : own.programDirectory())
            << c.name;
        // A chosen folder is named in the window's status row, and kept; its own folder is not.
        EXPECT_EQ(started.start.named, c.asks) << c.name;
        EXPECT_EQ(memory.remembered.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_TRUE(started.messages.empty()) << c.name;
    }
}

TEST(WindowFolder, CancellingTheChooserEndsTheProgramQuietly) {
    HostFolder own;
    RecordingMemory memory;
    memory.start = "/poczatek";
    const Started started = startWindow(own, {}, &memory);
    ASSERT_EQ(started.chooserTitles.size(), 1u);
    EXPECT_EQ(started.chooserTitles[0],
              "Wskaż katalog symulatora: ten, w którym leży folder textures");
    // It opens where the memory says hosts lie.
    EXPECT_EQ(started.chooserStarts[0], std::optional<switching::Path>("/poczatek"));
    EXPECT_FALSE(started.start.directory);
    EXPECT_EQ(started.start.exitCode, 0);
    EXPECT_TRUE(started.messages.empty());
    EXPECT_TRUE(memory.remembered.empty());
}

// A chosen folder that is no host's (gone, or without a set) is said to be so, and the chooser
// opens again, in the folder without a set; the next choice is the one taken.
TEST(WindowFolder, ChosenFolderWithoutASetBringsTheChooserBack) {
    HostFolder own, empty, host;
    host.addSet("textures_lato", "lato", "lato");
    const std::string gone = own.root().string() + "/usuniety";
    RecordingMemory memory;
    const Started started =
        startWindow(own, {}, &memory, {gone, empty.root().string(), host.root().string()});
    EXPECT_EQ(started.start.directory, host.programDirectory());
    EXPECT_TRUE(started.start.named);
    EXPECT_EQ(started.chooserTitles.size(), 3u);
    ASSERT_EQ(started.messages.size(), 2u);
    EXPECT_EQ(started.messages[0].text, "Nie ma katalogu " + gone + ". " + kNameTheHostFolder);
    EXPECT_EQ(started.messages[1].text,
              "W katalogu " + empty.programDirectory() +
                  " nie ma zestawu tekstur: ani folderu textures, ani folderów textures_wiosna, "
                  "textures_lato, textures_jesien, textures_zima. Wskaż katalog symulatora: ten, "
                  "w którym leży folder textures.");
    EXPECT_EQ(started.messages[1].icon, platform::MessageIcon::Error);
    ASSERT_EQ(started.chooserStarts.size(), 3u);
    EXPECT_EQ(started.chooserStarts[2], std::optional<switching::Path>(empty.programDirectory()));
    EXPECT_EQ(memory.remembered, std::vector<switching::Path>{host.programDirectory()});

    // Cancelled after a folder without a set: nothing chosen, exit code 0.
    RecordingMemory again;
    const Started cancelled = startWindow(own, {}, &again, {empty.root().string()});
    EXPECT_FALSE(cancelled.start.directory);
    EXPECT_EQ(cancelled.start.exitCode, 0);
    EXPECT_EQ(cancelled.chooserTitles.size(), 2u);
}

// A bare start opens the remembered folder while it still holds a set; otherwise (gone, emptied,
// no memory at all, --wybierz) the chooser. The program's own folder with a set comes first.
TEST(WindowFolder, RememberedFolderIsOpenedWhileItHoldsASet) {
    HostFolder own, host, emptied, ownWithSet;
    host.addSet("textures", "jesien", "jesien");
    std::filesystem::create_directory(ownWithSet.root() / "textures_zima");
    const std::string hostFolder = host.root().string();
    struct Case {
        const char* name;
        const HostFolder& programHost;
        std::optional<std::string> recalled;
        std::vector<std::string> arguments;
        std::optional<std::string> opened;  // empty: the chooser, then a cancel
    };
    const Case cases[] = {
        {"remembered", own, hostFolder, {}, host.programDirectory()},
        {"remembered with the separator", own, hostFolder + "/", {}, host.programDirectory()},
        {"none remembered", own, std::nullopt, {}, std::nullopt},
        {"remembered folder gone", own, own.root().string() + "/usuniety", {}, std::nullopt},
        {"remembered folder without a set", own, emptied.root().string(), {}, std::nullopt},
        {"--wybierz", own, hostFolder, {"--wybierz"}, std::nullopt},
        {"--wybierz, its own folder with a set",
         ownWithSet,
         hostFolder,
         {"--wybierz"},
         std::nullopt},
        {"its own folder with a set", ownWithSet, hostFolder, {}, ownWithSet.programDirectory()},
    };
    for (const Case& c : cases) {
        RecordingMemory memory;
        memory.recalled = c.recalled;
        const Started started = startWindow(c.programHost, c.arguments, &memory);
        EXPECT_EQ(started.start.directory, c.opened) << c.name;
        EXPECT_EQ(started.chooserTitles.size(), c.opened ? 0u : 1u) << c.name;
        EXPECT_EQ(started.start.exitCode, 0) << c.name;
        EXPECT_TRUE(started.messages.empty()) << c.name;
        EXPECT_EQ(started.start.named, c.opened && c.opened != ownWithSet.programDirectory())
            << c.name;
    }
}

// A named folder without a set opens (the row says what is wrong there) but is not kept, so that
// the next bare start does not open it.
TEST(WindowFolder, NamedFolderWithoutASetIsNotRemembered) {
    HostFolder own, empty;
    RecordingMemory memory;
    const Started started = startWindow(own, {empty.root().string()}, &memory);
    EXPECT_EQ(started.start.directory, empty.programDirectory());
    EXPECT_TRUE(memory.remembered.empty());
}

// Help and the version are shown without any window, whatever else is given; an unknown option
// or a second folder is wrong usage, never a folder's name. After "--" a name that starts with
// "-" is a folder.
TEST(WindowFolder, OptionsAreNeverFolders) {
    HostFolder own, host;
    host.addSet("textures", "jesien", "jesien");
    std::filesystem::create_directory(host.root() / "-zestawy");
    const std::string root = host.root().string();
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(host.root());
    struct Case {
        std::vector<std::string> arguments;
        bool withMemory;
        std::string textStart;  // of the one program text; empty for none
        platform::MessageIcon icon;
        int exitCode;
        bool opens;
    };
    using enum platform::MessageIcon;
    const Case cases[] = {
        {{"--help"}, true, "Użycie: ", Information, 0, false},
        {{"--pomoc"}, false, "Użycie: ", Information, 0, false},
        {{"-h", "--nieznana", root, root}, true, "Użycie: ", Information, 0, false},
        {{"--version"}, true, "", Information, 0, false},
        {{root, "--wersja"}, false, "", Information, 0, false},
        {{"--nieznana"}, true, "Nieznana opcja „--nieznana”. ", Error, 2, false},
        {{"-x", root}, true, "Nieznana opcja „-x”. ", Error, 2, false},
        {{"--wybierz"}, false, "Nieznana opcja „--wybierz”. ", Error, 2, false},
        {{root, root}, true, "Za dużo argumentów. ", Error, 2, false},
        {{"--", "-zestawy"}, true, "", Information, 0, true},
        {{"--", "--help"}, true, "", Information, 1, false},
    };
    for (const Case& c : cases) {
        const std::string name = testing::PrintToString(c.arguments);
        RecordingMemory memory;
        const Started started = startWindow(own, c.arguments, c.withMemory ? &memory : nullptr);
        EXPECT_EQ(started.start.exitCode, c.exitCode) << name;
        EXPECT_EQ(started.start.directory.has_value(), c.opens) << name;
        EXPECT_TRUE(started.chooserTitles.empty()) << name;
        if (c.opens || c.exitCode == 1) {
            EXPECT_TRUE(started.programTexts.empty()) << name;
            continue;
        }
        ASSERT_EQ(started.programTexts.size(), 1u) << name;
        const std::string& text = started.programTexts[0].text;
        EXPECT_EQ(started.programTexts[0].icon, c.icon) << name;
        EXPECT_TRUE(started.messages.empty()) << name;
        if (c.textStart.empty()) {
            EXPECT_TRUE(text.ends_with(" " + std::string(build_settings::kVersion) + "\n"))
                << name << ": " << text;
        } else {
            EXPECT_TRUE(text.starts_with(c.textStart)) << name << ": " << text;
        }
        // Only the Linux window, which remembers, has --wybierz.
        if (c.textStart == "Użycie: ") {
            EXPECT_EQ(text.find("--wybierz") != std::string::npos, c.withMemory) << name;
        }
        if (c.exitCode == 2) {
            EXPECT_TRUE(text.ends_with(" --pomoc\n")) << name << ": " << text;
        }
    }
    std::filesystem::current_path(saved);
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
    files.listFault = [&](const switching::Path&) -> std::optional<switching::SystemCode> {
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

// In the launcher's form, the host's command line is looked at after zmien's own folder and
// before the current directory: the first word that names an existing file, not a folder, in a
// folder that holds a set, as the word names it.
TEST(UnnamedFolder, HostCommandFindsTheFolderOfTheFirstFileBesideASet) {
    HostFolder own, host, other, current;
    std::filesystem::create_directory(host.root() / "textures");
    host.addFile("sim.exe");
    other.addFile("proton");
    std::filesystem::create_directory(current.root() / "textures");
    const std::string sim = (host.root() / "sim.exe").string();
    const std::string proton = (other.root() / "proton").string();
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string found;
    };
    const Case cases[] = {
        {"proton before the host", {proton, "waitforexitandrun", sim}, host.programDirectory()},
        {"wine and a relative path",
         {"wine", "../" + host.root().filename().string() + "/sim.exe"},
         host.programDirectory()},
        {"a folder holding a set is no file", {host.root().string(), sim}, host.programDirectory()},
        {"a missing file, then none",
         {host.root().string() + "/brak.exe"},
         current.programDirectory()},
        {"a file beside no set", {proton}, current.programDirectory()},
        {"nothing named", {}, current.programDirectory()},
    };
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(current.root());
    for (const Case& c : cases) {
        TestFileSystem files{own.programDirectory()};
        const std::vector<switching::Path> command(c.command.begin(), c.command.end());
        EXPECT_EQ(program_folder::folderHoldingASet(files, command).directory, c.found) << c.name;
    }
    // zmien's own folder comes first.
    std::filesystem::create_directory(own.root() / "textures");
    TestFileSystem files{own.programDirectory()};
    EXPECT_EQ(program_folder::folderHoldingASet(files, {sim}).directory, own.programDirectory());
    std::filesystem::current_path(saved);
}

}  // namespace
