#include "app/remembered_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_folder.h"

namespace {

using remembered_folder::Environment;
using testing_host::HostFolder;

Environment environmentOf(std::map<std::string, std::string> variables) {
    return [variables](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// XDG_CONFIG_HOME when absolute, else HOME's .config; nothing without an absolute HOME.
TEST(RememberedFolder, FileLiesInTheXdgConfigurationFolder) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/c/zmieniacz/katalog"},
        {{{"XDG_CONFIG_HOME", "/c/"}, {"HOME", "/h"}}, "/c/zmieniacz/katalog"},
        {{{"XDG_CONFIG_HOME", "wzgledny"}, {"HOME", "/h"}}, "/h/.config/zmieniacz/katalog"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/zmieniacz/katalog"},
        {{{"HOME", "/h/"}}, "/h/.config/zmieniacz/katalog"},
        {{{"HOME", "/"}}, "/.config/zmieniacz/katalog"},
        {{{"XDG_CONFIG_HOME", "/c"}}, "/c/zmieniacz/katalog"},
        {{}, std::nullopt},
        {{{"HOME", ""}}, std::nullopt},
        {{{"HOME", "h"}, {"XDG_CONFIG_HOME", "c"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remembered_folder::memoryFile(environmentOf(c.variables)), c.file)
            << testing::PrintToString(c.variables);
    }
}

// Only one rememberable folder on one line is read back; anything else in the file means no
// folder, never a failure.
TEST(RememberedFolder, OnlyOneWholeFolderIsRecalled) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"a folder and a newline", "/gry/Symulator\n", "/gry/Symulator"},
        {"without the newline", "/gry/Symulator", "/gry/Symulator"},
        {"Polish letters", "/gry/Jesień\n", "/gry/Jesień"},
        {"spaces kept", "/gry/Mój symulator \n", "/gry/Mój symulator "},
        {"empty", "", std::nullopt},
        {"a newline only", "\n", std::nullopt},
        {"relative", "gry/Symulator\n", std::nullopt},
        {"two lines", "/gry/a\n/gry/b\n", std::nullopt},
        {"a blank line after", "/gry/a\n\n", std::nullopt},
        {"CR LF", "/gry/a\r\n", std::nullopt},
        {"not UTF-8", "/gry/\xFF\xFE\n", std::nullopt},
        {"a cut UTF-8 character", "/gry/\xC5\n", std::nullopt},
        {"an overlong slash", "/gry/\xC0\xAF\n", std::nullopt},
        {"a NUL", std::string("/gry\0/a\n", 8), std::nullopt},
        {"binary garbage",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         std::nullopt},
        {"too long", "/" + std::string(5000, 'a') + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        HostFolder folder;
        const std::filesystem::path file = folder.root() / "katalog";
        writeBytes(file, c.bytes);
        EXPECT_EQ(remembered_folder::recall(file.string()), c.folder) << c.name;
    }
}

// A file that is not there or cannot be read at once (a folder, a named pipe no one writes to)
// is no folder, and never makes the start wait.
TEST(RememberedFolder, MissingOrUnusualFileIsNoFolder) {
    HostFolder folder;
    EXPECT_EQ(remembered_folder::recall((folder.root() / "brak").string()), std::nullopt);
    EXPECT_EQ(remembered_folder::recall((folder.root() / "brak/katalog").string()), std::nullopt);
    std::filesystem::create_directory(folder.root() / "folder");
    EXPECT_EQ(remembered_folder::recall((folder.root() / "folder").string()), std::nullopt);
    const std::string pipe = (folder.root() / "potok").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(remembered_folder::recall(pipe), std::nullopt);
}

// Written whole through a temporary file renamed over the old one: the folders made with mode
// 0700, nothing left beside the file, and a folder that cannot be read back is not written at
// all, the old file left as it was.
TEST(RememberedFolder, RememberWritesTheFileWholeOrNotAtAll) {
    HostFolder config;
    const std::filesystem::path file = config.root() / "nowy" / "zmieniacz" / "katalog";
    ASSERT_TRUE(remembered_folder::remember(file.string(), "/gry/Jesień"));
    EXPECT_EQ(readBytes(file), "/gry/Jesień\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((config.root() / "nowy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(remembered_folder::remember(file.string(), "/gry/Lato"));
    EXPECT_EQ(remembered_folder::recall(file.string()), "/gry/Lato");
    for (const std::string& refused : {std::string("/gry/z\nnowa"), std::string("/gry/\xFF"),
                                       std::string("wzgledny"), std::string()}) {
        EXPECT_FALSE(remembered_folder::remember(file.string(), refused)) << refused;
        EXPECT_EQ(readBytes(file), "/gry/Lato\n") << refused;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"katalog"});

    // A file where the folder should be: nothing can be written, and nothing fails.
    config.addFile("plik");
    EXPECT_FALSE(remembered_folder::remember((config.root() / "plik/zmieniacz/katalog").string(),
                                             "/gry/Lato"));
}

// The window's memory: what it keeps is what the next start recalls, without the separator;
// without HOME or XDG_CONFIG_HOME it keeps nothing and recalls nothing.
TEST(RememberedFolder, MemoryKeepsTheFolderForTheNextStart) {
    HostFolder home;
    remembered_folder::XdgMemory memory(environmentOf({{"HOME", home.root().string()}}));
    EXPECT_EQ(memory.recall(), std::nullopt);
    memory.remember("/gry/Symulator/");
    EXPECT_EQ(readBytes(home.root() / ".config/zmieniacz/katalog"), "/gry/Symulator\n");
    EXPECT_EQ(
        remembered_folder::XdgMemory(environmentOf({{"HOME", home.root().string()}})).recall(),
        "/gry/Symulator");

    remembered_folder::XdgMemory homeless(environmentOf({}));
    homeless.remember("/gry/Symulator/");
    EXPECT_EQ(homeless.recall(), std::nullopt);
    EXPECT_EQ(homeless.chooserStart(), std::nullopt);
}

// The chooser opens where hosts lie: the first existing of the Steam libraries' steamapps/common
// (each installation's own, then the libraries its libraryfolders.vdf lists), ~/.wine/drive_c,
// the home folder.
TEST(RememberedFolder, ChooserStartsWhereHostsLie) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // under the home folder
        std::map<std::string, std::string> files;
        std::string start;  // under the home folder; "." for itself
    };
    const std::string vdf =
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"@/.local/share/Steam\"\n"
        "\t\t\"label\"\t\t\"\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"@/dysk\\\\gry\"\n\t}\n}\n";
    const Case cases[] = {
        {"nothing", {}, {}, "."},
        {"Wine", {".wine/drive_c"}, {}, ".wine/drive_c"},
        {"Steam and Wine",
         {".wine/drive_c", ".local/share/Steam/steamapps/common"},
         {},
         ".local/share/Steam/steamapps/common"},
        {"Debian's Steam",
         {".wine/drive_c", ".steam/debian-installation/steamapps/common"},
         {},
         ".steam/debian-installation/steamapps/common"},
        {"Flatpak's Steam",
         {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common"},
         {},
         ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common"},
        {"another library",
         {".local/share/Steam/steamapps", "dysk\\gry/steamapps/common", ".wine/drive_c"},
         {{".local/share/Steam/steamapps/libraryfolders.vdf", vdf}},
         "dysk\\gry/steamapps/common"},
        {"a library of the newer list",
         {".local/share/Steam/config", "dysk\\gry/steamapps/common"},
         {{".local/share/Steam/config/libraryfolders.vdf", vdf}},
         "dysk\\gry/steamapps/common"},
        {"a library that is gone",
         {".local/share/Steam/steamapps", ".wine/drive_c"},
         {{".local/share/Steam/steamapps/libraryfolders.vdf", vdf}},
         ".wine/drive_c"},
        {"a file in place of drive_c", {".wine"}, {{".wine/drive_c", ""}}, "."},
    };
    for (const Case& c : cases) {
        HostFolder home;
        const std::string root = home.root().string();
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directories(home.root() / folder);
        }
        for (const auto& [name, bytes] : c.files) {
            std::string text = bytes;
            for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
                text.replace(at, 1, root);
            }
            writeBytes(home.root() / name, text);
        }
        const std::string expected = c.start == "." ? root : root + "/" + c.start;
        EXPECT_EQ(remembered_folder::chooserStart(environmentOf({{"HOME", root}})), expected)
            << c.name;
    }
}

// XDG_DATA_HOME moves the Steam installation that ~/.local/share would hold.
TEST(RememberedFolder, ChooserFindsSteamUnderXdgDataHome) {
    HostFolder home, data;
    std::filesystem::create_directories(data.root() / "Steam/steamapps/common");
    std::filesystem::create_directories(home.root() / ".wine/drive_c");
    EXPECT_EQ(remembered_folder::chooserStart(environmentOf(
                  {{"HOME", home.root().string()}, {"XDG_DATA_HOME", data.root().string()}})),
              data.root().string() + "/Steam/steamapps/common");
}

}  // namespace
