// The Linux programs' folder lock against locks held as the Windows programs under Wine hold
// them: the Wine server sets classic POSIX byte-range locks of its own process on the same lock
// file. Another process holds them here, on the real file system.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/folder_lock_file.h"
#include "switching/folder_state.h"
#include "switching/swap.h"
#include "tests/support/host_folder.h"
#include "tests/support/swap_to.h"
#include "texts/texts.h"

namespace {

namespace lock_file = platform::folder_lock_file;
using Byte = lock_file::Byte;
using switching::FolderUse;

struct Held {
    short type;  // F_RDLCK or F_WRLCK
    Byte byte;
};

std::string lockFilePath(const std::filesystem::path& folder) {
    return platform::lockFilePath(folder.string());
}

// A child process that holds the given locks on the lock file until it is killed, or for
// `holdFor` when that is set. The lock file exists once the program under test has locked the
// folder once.
class ForeignHolder {
  public:
    ForeignHolder(const std::string& path, std::vector<Held> locks,
                  std::chrono::milliseconds holdFor = std::chrono::milliseconds(0)) {
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_RDWR);
            char answer = 'y';
            for (const Held& held : locks) {
                struct flock range {};
                range.l_type = held.type;
                range.l_whence = SEEK_SET;
                range.l_start = static_cast<off_t>(held.byte);
                range.l_len = 1;
                if (fd < 0 || ::fcntl(fd, F_SETLK, &range) != 0) {
                    answer = 'n';
                }
            }
            (void)!::write(ready[1], &answer, 1);
            if (holdFor.count() > 0) {
                ::usleep(static_cast<useconds_t>(holdFor.count() * 1000));
                ::_exit(0);
            }
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 'n';
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(answer, 'y') << "the other process could not take its locks";
    }
    ~ForeignHolder() { kill(); }
    ForeignHolder(const ForeignHolder&) = delete;
    ForeignHolder& operator=(const ForeignHolder&) = delete;

    // As a killed program ends: no unlocking of its own.
    void kill() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

  private:
    pid_t child_ = -1;
};

class FolderLockAcrossWorlds : public testing::Test {
  protected:
    void SetUp() override {
        // Made by the program's first lock, as in use.
        ASSERT_TRUE(files.lockFolder(host.programDirectory(), FolderUse::Look));
        path = lockFilePath(host.root());
    }

    testing_host::HostFolder host;
    switching::FileSystem& files = platform::systemFileSystem();
    std::string path;
};

// What a switch and a look of this program find while the other world holds the file so.
TEST_F(FolderLockAcrossWorlds, EachSideSeesTheOthersMarks) {
    struct Case {
        const char* held;
        std::vector<Held> locks;
        bool switchLocks;
        bool looksSeen;  // by the switch, when it locks
        bool lookLocks;
    };
    const Case cases[] = {
        {"a switch", {{F_WRLCK, Byte::Turn}, {F_WRLCK, Byte::Switching}}, false, false, false},
        {"a switch that has not marked itself yet", {{F_WRLCK, Byte::Turn}}, false, false, true},
        {"a look", {{F_RDLCK, Byte::Looking}}, true, true, true},
        // Under Wine a look tests for a switch by taking the switch's mark, shared: other looks
        // do not take it for a switch; a switch waits a moment for it (below), no longer.
        {"a look's probe", {{F_RDLCK, Byte::Switching}}, false, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.held);
        const ForeignHolder other(path, test.locks);
        if (const auto swap = files.lockFolder(host.programDirectory(), FolderUse::Switch)) {
            EXPECT_TRUE(test.switchLocks);
            EXPECT_EQ(swap->looksRunning(), test.looksSeen);
        } else {
            EXPECT_FALSE(test.switchLocks);
        }
        EXPECT_EQ(files.lockFolder(host.programDirectory(), FolderUse::Look) != nullptr,
                  test.lookLocks);
    }
}

// A probe holds the other's mark for a moment only: the mark is set as soon as it ends, and
// neither a switch nor a look is turned away for it.
TEST_F(FolderLockAcrossWorlds, AProbeOfAMomentTurnsNoOneAway) {
    constexpr auto kMoment = std::chrono::milliseconds(100);
    {
        const ForeignHolder lookProbe(path, {{F_RDLCK, Byte::Switching}}, kMoment);
        EXPECT_TRUE(files.lockFolder(host.programDirectory(), FolderUse::Switch));
    }
    {
        const ForeignHolder switchProbe(path, {{F_WRLCK, Byte::Looking}}, kMoment);
        EXPECT_TRUE(files.lockFolder(host.programDirectory(), FolderUse::Look));
    }
}

// A program killed while it switches leaves its lock file, but not its lock.
TEST_F(FolderLockAcrossWorlds, AKilledSwitchLeavesNoLock) {
    ForeignHolder other(path, {{F_WRLCK, Byte::Turn}, {F_WRLCK, Byte::Switching}});
    ASSERT_FALSE(files.lockFolder(host.programDirectory(), FolderUse::Switch));
    other.kill();
    const auto swap = files.lockFolder(host.programDirectory(), FolderUse::Switch);
    ASSERT_TRUE(swap);
    EXPECT_FALSE(swap->looksRunning());
}

// Something else where the lock file belongs (here a folder) is the lock file's failure: what
// the switch and the look say names that item, not the host's folder that the player can open
// anyway, and says to remove it; nothing is renamed.
TEST_F(FolderLockAcrossWorlds, AnOddItemInTheLockFilesPlaceIsNamedWithItsStep) {
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    const auto before = host.tree();
    testing_host::TestFileSystem test{host.programDirectory()};
    const switching::SwapResult result = testing_host::swapTo(test, host, "lato");
    std::vector<std::string> said;
    if (result.refusal) {
        said.push_back(texts::refusal(*result.refusal));
    } else {
        ADD_FAILURE() << "the switch was not refused";
    }
    try {
        switching::inspectFolder(files, host.programDirectory());
        ADD_FAILURE() << "the look read the folder without its lock";
    } catch (const switching::FileError& error) {
        EXPECT_EQ(error.operation(), switching::FileOperation::OpenLockFile);
        EXPECT_EQ(error.path(), path);
        said.push_back(texts::failureReport(std::current_exception(), files));
    }
    for (const std::string& text : said) {
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find("usuń go"), std::string::npos) << text;
    }
    EXPECT_EQ(host.tree(), before);
    ::rmdir(path.c_str());
}

// The lock writes nothing into the players' folder, and every spelling of the folder (here a
// link to it) finds the same lock file.
TEST_F(FolderLockAcrossWorlds, TheLockLiesOutsideTheFolderAndFollowsItsIdentity) {
    const auto before = host.tree();
    const std::filesystem::path link = host.root().parent_path() / "link to the host";
    std::filesystem::create_directory_symlink(host.root(), link);
    {
        const auto swap = files.lockFolder(host.programDirectory(), FolderUse::Switch);
        ASSERT_TRUE(swap);
        EXPECT_FALSE(files.lockFolder(link.string() + "/", FolderUse::Switch));
        EXPECT_EQ(host.tree(), before);
    }
    std::filesystem::remove(link);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
}

// Another user's doings in /tmp, for real: the test acts as another user (nobody) and as the
// player (an ordinary uid), each in a child process, in a mount namespace with a /tmp of its own
// so that this machine's /tmp is left alone. Needs root.
constexpr uid_t kPlayer = 4242;
constexpr uid_t kOther = 65534;

// Runs `body` as that user in a child process; whether it returned true.
bool runAs(uid_t uid, const std::function<bool()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            std::fprintf(stderr, "cannot become uid %u\n", uid);
            ::_exit(2);
        }
        bool ok = false;
        try {
            ok = body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "uid %u: %s\n", uid, error.what());
        }
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Runs `body` in a child process with a fresh, empty /tmp of its own; whether it returned true.
bool inPrivateTmp(const std::function<bool()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
            std::perror("no /tmp of its own");
            ::_exit(3);
        }
        bool ok = false;
        try {
            ok = body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool said(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what.c_str());
    }
    return ok;
}

// Whether the item is the user's with exactly this mode (and the given type).
bool isOwn(const std::string& path, uid_t uid, mode_t type, mode_t mode) {
    struct stat info {};
    return said(::lstat(path.c_str(), &info) == 0 && info.st_uid == uid &&
                    (info.st_mode & S_IFMT) == type && (info.st_mode & 07777) == mode,
                path + " is not the player's own, mode " + std::to_string(mode));
}

std::string temporary(int index) {
    return lock_file::temporaryFolder(kPlayer, index);
}

// What another user (or the player) puts in place before the player's switch, and where the
// player's lock files must then lie. `lockName` is the host folder's lock file's name.
struct Attack {
    const char* name;
    std::function<bool(const std::string& lockName)> other;  // as kOther
    const char* runtime;                                     // XDG_RUNTIME_DIR, or null
    std::function<bool()> player;                            // as kPlayer, before the attack
    std::string expected;
};

bool madeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

bool madeFile(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    return fd >= 0 && ::fchmod(fd, mode) == 0 && ::close(fd) == 0;
}

// In a /tmp of its own: the other user's setup, then the player's switch and look, where the
// player's lock files lie, and whether the other user's item is as it was.
bool playerLocksDespite(const Attack& attack) {
    const testing_host::HostFolder host;
    const std::string folder = host.programDirectory();
    if (::chmod(host.root().c_str(), 0755) != 0) {
        return false;
    }
    struct stat identity {};
    ::stat(folder.c_str(), &identity);
    const std::string lockName = lock_file::fileName(identity.st_ino);
    if (attack.runtime != nullptr) {
        ::setenv(lock_file::kRuntimeVariable, attack.runtime, 1);
    } else {
        ::unsetenv(lock_file::kRuntimeVariable);
    }
    if (attack.player && !said(runAs(kPlayer, attack.player), "player's setup")) {
        return false;
    }
    if (!said(runAs(kOther, [&] { return attack.other(lockName); }), "other's setup")) {
        return false;
    }
    // What the other user may have made where the player's lock files would lie.
    const std::string others[] = {temporary(0), temporary(0) + "/" + lockName,
                                  "/tmp/zmieniacz-locks/" + lockName};
    std::vector<struct stat> before(std::size(others));
    for (std::size_t item = 0; item < before.size(); ++item) {
        ::lstat(others[item].c_str(), &before[item]);
    }
    const bool player = runAs(kPlayer, [&] {
        ::umask(0);  // the modes are the program's own, not the umask's
        switching::FileSystem& files = platform::systemFileSystem();
        const std::string lock = platform::lockFilePath(folder);
        bool ok = said(lock == attack.expected + "/" + lockName, "the lock is " + lock);
        {
            const auto swap = files.lockFolder(folder, FolderUse::Switch);
            ok = said(swap != nullptr, "the switch did not lock") && ok;
            ok = said(!files.lockFolder(folder, FolderUse::Look), "a look came in") && ok;
        }
        ok = said(files.lockFolder(folder, FolderUse::Look) != nullptr, "no look") && ok;
        return ok && isOwn(attack.expected, kPlayer, S_IFDIR, 0700) &&
               isOwn(lock, kPlayer, S_IFREG, 0600);
    });
    bool untouched = true;
    for (std::size_t item = 0; item < before.size(); ++item) {
        struct stat after {};
        ::lstat(others[item].c_str(), &after);
        untouched = said(before[item].st_uid != kOther ||
                             (after.st_ino == before[item].st_ino &&
                              after.st_mode == before[item].st_mode &&
                              after.st_size == before[item].st_size &&
                              after.st_mtim.tv_nsec == before[item].st_mtim.tv_nsec),
                         others[item] + " was changed") &&
                    untouched;
    }
    return said(player, "the player's lock failed") && untouched;
}

// The player's switch and look go ahead wherever another user got first, in the player's own
// folder; whatever the other user made is left as it was, neither followed nor written to.
TEST(FolderLockOfAPlayer, NoOtherUserCanStopOrHoldIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two other users";
    }
    const auto nothing = [](const std::string&) { return true; };
    const Attack attacks[] = {
        {"nothing in the way", nothing, nullptr, nullptr, temporary(0)},
        {"a file in the folder's place",
         [](const std::string&) { return madeFile(temporary(0), 0644); }, nullptr, nullptr,
         temporary(1)},
        {"a folder of another user's in its place",
         [](const std::string&) { return madeFolder(temporary(0), 0755); }, nullptr, nullptr,
         temporary(1)},
        {"a lock file made ahead of time, readable by all, in a folder open to all",
         [](const std::string& lockName) {
             return madeFolder(temporary(0), 01777) &&
                    madeFile(temporary(0) + "/" + lockName, 0644) &&
                    madeFolder("/tmp/zmieniacz-locks", 01777) &&
                    madeFile("/tmp/zmieniacz-locks/" + lockName, 0644);
         },
         nullptr, nullptr, temporary(1)},
        {"a link in its place to a folder of the player's",
         [](const std::string&) {
             return ::symlink("/tmp/the player's", temporary(0).c_str()) == 0;
         },
         nullptr, [] { return madeFolder("/tmp/the player's", 0700); }, temporary(1)},
        {"the first names all taken",
         [](const std::string&) {
             return madeFolder(temporary(0), 0700) && madeFile(temporary(1), 0600) &&
                    ::symlink("/tmp", temporary(2).c_str()) == 0;
         },
         nullptr, nullptr, temporary(3)},
        {"the player's own runtime folder", nothing, "/tmp/run-player",
         [] { return madeFolder("/tmp/run-player", 0700); },
         std::string("/tmp/run-player/") + lock_file::kRuntimeFolder},
        {"the player's own runtime folder, named with a trailing separator", nothing,
         "/tmp/run-player/", [] { return madeFolder("/tmp/run-player", 0700); },
         std::string("/tmp/run-player/") + lock_file::kRuntimeFolder},
        {"a runtime folder of another user's",
         [](const std::string&) { return madeFolder("/tmp/run-other", 0700); }, "/tmp/run-other",
         nullptr, temporary(0)},
        {"a runtime folder of the player's that others may write to", nothing, "/tmp/run-open",
         [] { return madeFolder("/tmp/run-open", 0777); }, temporary(0)},
        {"a relative runtime folder", nothing, "tmp", nullptr, temporary(0)},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        EXPECT_TRUE(inPrivateTmp([&] { return playerLocksDespite(attack); }));
    }
}

}  // namespace
