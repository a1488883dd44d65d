// The real POSIX file system where renameat2 lacks RENAME_NOREPLACE, as on NFS: it renames
// nothing, since a plain rename there would replace an empty folder.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "app/zmien_command.h"
#include "platform/files/files.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"

namespace {

using testing_host::HostFolder;
using testing_host::kStart;
using testing_host::Tree;

// NFS's answer: a flag is refused with EINVAL, a plain rename goes through and replaces an
// empty folder at the target.
int renameWithoutNoReplace(int fromDirectory, const char* from, int toDirectory, const char* to,
                           unsigned int flags) {
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromDirectory, from, toDirectory, to, 0);
}

TEST(RenameWithoutNoReplace, RefusesAndLeavesEveryTargetAsItWas) {
    struct Case {
        const char* target;
        std::function<void(HostFolder&)> lay;
        Tree tree;
    };
    const std::string winter = testing_host::set("winter", "zima\r\n");
    const std::string summer = testing_host::set("summer", "lato\r\n");
    const Case cases[] = {
        {"absent", [](HostFolder&) {}, {{"textures", winter}}},
        {"an empty folder",
         [](HostFolder& host) { std::filesystem::create_directory(host.root() / "textures_zima"); },
         {{"textures", winter}, {"textures_zima", "dir"}}},
        {"a set",
         [](HostFolder& host) { host.addSet("textures_zima", "lato\r\n", "summer"); },
         {{"textures", winter}, {"textures_zima", summer}}},
    };
    const auto files = platform::fileSystemRenamingBy(renameWithoutNoReplace);
    for (const Case& c : cases) {
        HostFolder host;
        host.addSet("textures", "zima\r\n", "winter");
        c.lay(host);
        const switching::RenameResult result = files->renameFolder(
            host.programDirectory() + "textures", host.programDirectory() + "textures_zima", {});
        EXPECT_EQ(result.status, switching::RenameResult::Status::NoSafeRename)
            << "target " << c.target;
        EXPECT_EQ(host.tree(), c.tree) << "target " << c.target;
    }
}

// What a player reads: why, that nothing changed, and the way out, which is not another try.
TEST(RenameWithoutNoReplace, ZmienSaysSoAndChangesNothing) {
    HostFolder host;
    testing_host::addSampleSets(host);
    const auto files = platform::fileSystemRenamingBy(renameWithoutNoReplace);
    std::string out;
    const int code = zmien::run(
        {"lato", "--katalog", host.root().string()}, *files,
        [&out](platform::Stream, std::string_view text) { out += text; },
        [] { return std::chrono::year_month_day{}; });
    EXPECT_EQ(code, zmien::kFailed);
    EXPECT_NE(out.find("Nie udało się zmienić nazwy folderu textures na textures_zima: system "
                       "plików tego katalogu nie potrafi zmienić nazwy folderu bez ryzyka, że "
                       "zastąpi inny folder (tak bywa na dyskach sieciowych). Nic nie zostało "
                       "zmienione. Przenieś symulator razem z folderami tekstur na dysk lokalny "
                       "albo zamień zestawy ręcznie, zmieniając nazwy ich folderów."),
              std::string::npos)
        << out;
    EXPECT_EQ(host.tree(), kStart);
}

}  // namespace
