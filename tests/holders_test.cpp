// Programs that hold a set: the switch refuses before any rename, every front end names them with
// the step, and the process table finds real holders (child processes of this test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/zmien_command.h"
#include "switching/folder_state.h"
#include "tests/support/headless_ui.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"
#include "tests/support/swap_to.h"
#include "tests/support/test_file_system.h"
#include "window/form.h"
#include "window/layout.h"
#include "window/texts.h"

namespace switching {
void PrintTo(const Holder& holder, std::ostream* out) {
    *out << holder.program << " (PID " << holder.pid << ") folders";
    for (const std::size_t folder : holder.folders) {
        *out << " " << folder;
    }
    if (!holder.candidateIn.empty()) {
        *out << " (one that may be, of " << holder.candidateIn << ")";
    }
}
}  // namespace switching

namespace {

using switching::Holder;
using switching::Path;
using testing_host::HostFolder;
using testing_host::kStart;
using testing_host::TestFileSystem;
using testing_host::Tree;

const Holder kHost{.program = "symulator.exe", .pid = 4242, .folders = {0}};
const Holder kShell{.program = "bash", .pid = 17, .folders = {1}};

class HeldSet : public testing::Test {
  protected:
    HeldSet() { testing_host::addSampleSets(host); }

    // The holders answer for the folders whose names end as given, each by its index there.
    void holdBy(std::vector<std::pair<Holder, std::vector<std::string>>> holders) {
        files.holdersFault = [holders](const std::vector<Path>& folders) {
            std::vector<Holder> answer;
            for (const auto& [holder, names] : holders) {
                Holder found{.program = holder.program,
                             .pid = holder.pid,
                             .candidateIn = holder.candidateIn};
                for (std::size_t index = 0; index < folders.size(); ++index) {
                    for (const std::string& name : names) {
                        if (folders[index].ends_with("/" + name)) {
                            found.folders.push_back(index);
                        }
                    }
                }
                if (!found.folders.empty()) {
                    answer.push_back(found);
                }
            }
            return std::optional(answer);
        };
    }

    std::string zmien(std::vector<Path> arguments, int expectedCode) {
        arguments.push_back("--katalog");
        arguments.push_back(host.programDirectory());
        std::string out, err;
        const int code = zmien::run(
            arguments, files,
            [&](platform::Stream stream, std::string_view text) {
                (stream == platform::Stream::Error ? err : out) += text;
            },
            [] { return std::chrono::year_month_day{}; });
        EXPECT_EQ(code, expectedCode) << out << err;
        return out + err;
    }

    HostFolder host;
    TestFileSystem files{host.programDirectory()};
};

// The sets about to move are asked about right before the first rename: the active and the
// chosen one, or the chosen one alone when there is no active set.
TEST_F(HeldSet, TheSwapAsksAboutTheSetsItMoves) {
    testing_host::swapTo(files, host, "lato");
    EXPECT_EQ(files.askedHolders, (std::vector<Path>{host.programDirectory() + "textures",
                                                     host.programDirectory() + "textures_lato"}));
    std::filesystem::rename(host.root() / "textures", host.root() / "textures_lato");
    testing_host::swapTo(files, host, "wiosna", switching::kLooksPatience,
                         [](const switching::Confirmation&) { return true; });
    EXPECT_EQ(files.askedHolders, (std::vector<Path>{host.programDirectory() + "textures_wiosna"}));
}

TEST_F(HeldSet, RefusalNamesOnlyTheHeldFoldersAndRenamesNothing) {
    holdBy({{kHost, {"textures_lato"}}, {kShell, {"textures_lato"}}});
    const switching::SwapResult result = testing_host::swapTo(files, host, "lato");
    ASSERT_EQ(result.outcome, switching::SwapResult::Outcome::Refused);
    ASSERT_TRUE(result.refusal);
    EXPECT_EQ(result.refusal->kind, switching::Refusal::Kind::SetInUse);
    EXPECT_EQ(result.refusal->folders, (std::vector<std::string>{"textures_lato"}));
    EXPECT_EQ(result.refusal->holders,
              (std::vector<Holder>{{.program = "symulator.exe", .pid = 4242, .folders = {0}},
                                   {.program = "bash", .pid = 17, .folders = {0}}}));
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), kStart);
}

// Each front end words it with its own step; one program and one folder, or several.
TEST_F(HeldSet, ZmienNamesEveryProgramWithItsPidAndTheStep) {
    holdBy({{kHost, {"textures"}}});
    EXPECT_EQ(
        zmien({"lato"}, zmien::kFailed),
        "Zestaw tekstur jest w użyciu: program symulator.exe (PID 4242) ma otwarte pliki w "
        "folderze textures albo w nim pracuje. Nic nie zostało zmienione. Zamknij go i uruchom "
        "zmien ponownie.\n");
    holdBy({{kHost, {"textures"}},
            {kShell, {"textures_lato"}},
            {{.program = "gimp", .pid = 9}, {"textures"}}});
    EXPECT_EQ(zmien({"lato"}, zmien::kFailed),
              "Zestawy tekstur są w użyciu: programy symulator.exe (PID 4242), bash (PID 17) i "
              "gimp (PID 9) mają otwarte pliki w folderach textures i textures_lato albo w nich "
              "pracują. Nic nie zostało zmienione. Zamknij je i uruchom zmien ponownie.\n");
    // Those of a Wine prefix whose server holds the files, any of which may be the holder.
    holdBy({{{.program = "symulator.exe", .pid = 4242, .candidateIn = "/home/gracz/.wine"},
             {"textures"}},
            {{.program = "edytor.exe", .pid = 4250, .candidateIn = "/home/gracz/.wine"},
             {"textures"}}});
    EXPECT_EQ(zmien({"lato"}, zmien::kFailed),
              "Zestaw tekstur jest w użyciu: programy symulator.exe (PID 4242) i edytor.exe (PID "
              "4250) mają otwarte pliki w folderze textures albo w nim pracują. Pliki trzyma "
              "serwer Wine prefiksu /home/gracz/.wine dla programu, którego nie wskazuje, więc "
              "wymienione są programy tego prefiksu, które mogą to być. Nic nie zostało "
              "zmienione. Zamknij je i uruchom zmien ponownie.\n");
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), kStart);
}

TEST_F(HeldSet, ZmienStanListsEveryHeldSet) {
    holdBy({{kHost, {"textures", "textures_zima"}}, {kShell, {"textures_jesien"}}});
    std::filesystem::rename(host.root() / "textures_lato", host.root() / "textures_zima");
    const std::string state = zmien({"stan"}, zmien::kFailed);
    EXPECT_NE(state.find("  Folder textures jest w użyciu: program symulator.exe (PID 4242) ma "
                         "otwarte pliki w tym folderze albo w nim pracuje. Zamknij go przed "
                         "zmianą pory roku.\n"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("  Folder textures_jesien jest w użyciu: program bash (PID 17)"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("  Folder textures_zima jest w użyciu: program symulator.exe (PID 4242)"),
              std::string::npos)
        << state;
}

// The window's row says it before the click, and the click's report gives the step.
TEST_F(HeldSet, WindowRowSaysWhomToCloseBeforeTheClick) {
    holdBy({{kHost, {"textures"}}});
    testing_ui::HeadlessApplication application;
    TForm1 form{application, files, host.programDirectory()};
    testing_ui::HeadlessForm& window = *application.mainForm;
    window.activate();
    ASSERT_TRUE(window.finishBackground());
    EXPECT_EQ(window.text(window::Label5), "Zamknij symulator.exe (kliknij)");
    window.click(window::optionOfRow(1));
    window.click(window::Button1);
    ASSERT_EQ(application.messages.size(), 1u);
    EXPECT_EQ(application.messages[0].text,
              "Zestaw tekstur jest w użyciu: program symulator.exe (PID 4242) ma otwarte pliki w "
              "folderze textures albo w nim pracuje. Nic nie zostało zmienione. Zamknij go i "
              "naciśnij „Działaj” ponownie.");
    EXPECT_FALSE(window.closed());
    EXPECT_EQ(host.tree(), kStart);

    holdBy({{kHost, {"textures_wiosna"}}, {kShell, {"textures_wiosna"}}});
    window.activate();
    EXPECT_EQ(window.text(window::Label5), "Zamknij symulator.exe i inne (kliknij)");
    TForm1 named{application, files, host.programDirectory(), true};
    application.mainForm->activate();
    ASSERT_TRUE(application.mainForm->finishBackground());
    EXPECT_EQ(application.mainForm->text(window::Label5),
              "Zamknij symulator.exe i inne (kliknij) – " + host.root().filename().string());
    files.holdersFault = {};
    window.activate();
    EXPECT_EQ(window.text(window::Label5), "Teraz: zima");
}

// Real processes: children of this test that hold a file, a mapping or their working folder.
class ProcessTable : public testing::Test {
  protected:
    ProcessTable() { testing_host::addSampleSets(host); }
    ~ProcessTable() override {
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    // A child that does what hold says, then waits until killed; returns once it has. With
    // endMainThread, its main thread ends (as by pthread_exit) and another waits in its place.
    pid_t spawn(const std::function<void()>& hold, bool endMainThread = false) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            hold();
            pthread_t waiting{};
            if (endMainThread && ::pthread_create(
                                     &waiting, nullptr,
                                     [](void*) -> void* {
                                         for (;;) {
                                             ::pause();
                                         }
                                     },
                                     nullptr) == 0) {
                (void)!::write(ready[1], "x", 1);
                // The thread's own exit, as pthread_exit ends it, without unwinding the test.
                ::syscall(SYS_exit, 0);
            }
            (void)!::write(ready[1], "x", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        children_.push_back(child);
        // The main thread has ended once its exe link names nothing.
        const std::string exe = "/proc/" + std::to_string(child) + "/exe";
        for (int tries = 0; endMainThread && tries < 500 && ::access(exe.c_str(), F_OK) == 0;
             ++tries) {
            ::usleep(10000);
        }
        return child;
    }
    std::string in(const std::string& relative) const { return (host.root() / relative).string(); }

    std::vector<Holder> holdersOf(std::vector<std::string> names) const {
        std::vector<Path> folders;
        for (const std::string& name : names) {
            folders.push_back(host.programDirectory() + name);
        }
        std::vector<Holder> found = platform::systemFileSystem().programsHolding(folders);
        // Only this test's children: other programs of the machine may hold anything else.
        std::erase_if(found, [&](const Holder& holder) {
            return std::find(children_.begin(), children_.end(), static_cast<pid_t>(holder.pid)) ==
                   children_.end();
        });
        return found;
    }
    std::string programName() const {
        return std::filesystem::read_symlink("/proc/self/exe").filename().string();
    }

    HostFolder host;
    std::vector<pid_t> children_;
};

TEST_F(ProcessTable, FindsAnOpenFileAMappingAndAWorkingFolderInsideTheSets) {
    std::filesystem::rename(host.root() / "textures_jesien", host.root() / "textures_zima");
    const pid_t file = spawn([&] { ::open(in("textures/!dontremove.txt").c_str(), O_RDONLY); });
    const pid_t cwd = spawn([&] { (void)!::chdir(in("textures_lato").c_str()); });
    const pid_t mapped = spawn([&] {
        const int fd = ::open(in("textures_zima/!dontremove.txt").c_str(), O_RDONLY);
        ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
    });
    // Beside the sets, not inside: the program folder, a name that only starts like a set's.
    spawn([&] { (void)!::chdir(host.root().c_str()); });
    std::filesystem::create_directory(host.root() / "textures_lato2");
    spawn([&] { (void)!::chdir(in("textures_lato2").c_str()); });

    const std::string name = programName();
    EXPECT_EQ(holdersOf({"textures", "textures_lato", "textures_zima", "textures_wiosna"}),
              (std::vector<Holder>{
                  {.program = name, .pid = static_cast<unsigned long>(file), .folders = {0}},
                  {.program = name, .pid = static_cast<unsigned long>(cwd), .folders = {1}},
                  {.program = name, .pid = static_cast<unsigned long>(mapped), .folders = {2}}}));
    // A folder that is not there, or named through a link, is looked up by what it is.
    std::filesystem::create_directory_symlink(host.root() / "textures_lato", host.root() / "link");
    EXPECT_EQ(holdersOf({"gone", "link"}),
              (std::vector<Holder>{
                  {.program = name, .pid = static_cast<unsigned long>(cwd), .folders = {1}}}));
}

// Holders whose links' text does not name the set as it is: each is named with the set it holds.
TEST_F(ProcessTable, FindsHoldersWhoseLinksDoNotSimplyNameTheSet) {
    const std::string deep(200, 'd');
    // Linux writes a newline of a mapped file's path as "\012".
    const std::string newline = "nowy\nhost";
    std::filesystem::create_directories(host.root() / newline / "textures_lato");
    std::filesystem::copy_file(host.root() / "textures_lato/!dontremove.txt",
                               host.root() / newline / "textures_lato/!dontremove.txt");
    ASSERT_EQ(::mkfifo(in("textures_jesien/kolejka").c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::function<void()> hold;
        std::size_t folder;  // its index in asked
        bool endMainThread = false;
    };
    const std::vector<std::string> asked = {"textures", "textures_lato", newline + "/textures_lato",
                                            "textures_jesien"};
    const std::vector<Row> rows = {
        // 24 folders of 200 characters: the link's text would be longer than PATH_MAX.
        {"a working folder deeper than a path may name",
         [&] {
             bool made = ::chdir(in("textures_lato").c_str()) == 0;
             for (int depth = 0; made && depth < 24; ++depth) {
                 made = ::mkdir(deep.c_str(), 0700) == 0 && ::chdir(deep.c_str()) == 0;
             }
         },
         1},
        {"a file held by a thread, the main thread ended",
         [&] { ::open(in("textures/!dontremove.txt").c_str(), O_RDONLY); }, 0, true},
        {"a working folder held by a thread, the main thread ended",
         [&] { (void)!::chdir(in("textures_lato").c_str()); }, 1, true},
        {"a file only mapped, in a host folder whose path holds a newline",
         [&] {
             const int fd =
                 ::open(in(newline + "/textures_lato/!dontremove.txt").c_str(), O_RDONLY);
             ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
             ::close(fd);
         },
         2},
        // Told by what it is, never opened: a FIFO would wait for a writer.
        {"a FIFO open in a set", [&] { ::open(in("textures_jesien/kolejka").c_str(), O_RDWR); }, 3},
    };
    for (const Row& row : rows) {
        const pid_t child = spawn(row.hold, row.endMainThread);
        std::vector<Holder> found = holdersOf(asked);
        EXPECT_EQ(found, (std::vector<Holder>{{.program = programName(),
                                               .pid = static_cast<unsigned long>(child),
                                               .folders = {row.folder}}}))
            << row.name;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::erase(children_, child);
    }
    EXPECT_EQ(std::system(("rm -rf '" + in("textures_lato/" + deep) + "'").c_str()), 0);
}

// A mount namespace of its own for this process (unprivileged through a user namespace), whose
// mounts this test's process does not see.
bool ownMountNamespace() {
    return (::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A process of another mount namespace names its files as it sees them: through a bind mount of
// the host folder, by another path; where another file system lies over a set's path, by the
// set's path, yet that is not the set.
TEST_F(ProcessTable, FindsHoldersInAnotherMountNamespaceByWhatTheyHold) {
    const pid_t probe = ::fork();
    if (probe == 0) {
        ::_exit(ownMountNamespace() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(probe, &status, 0), probe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        GTEST_SKIP() << "no mount namespace may be made here";
    }
    std::filesystem::create_directory(host.root() / "widok");
    const auto through = [&](const std::function<void(const std::string&)>& hold) {
        return [&, hold] {
            if (ownMountNamespace() &&
                ::mount(host.root().c_str(), in("widok").c_str(), nullptr, MS_BIND, nullptr) == 0) {
                hold(in("widok") + "/");
            }
        };
    };
    struct Row {
        const char* name;
        std::function<void()> hold;
        std::vector<std::size_t> folders;  // none: it holds no set
    };
    const std::vector<Row> rows = {
        {"a working folder through a bind mount",
         through([](const std::string& view) { (void)!::chdir((view + "textures_lato").c_str()); }),
         {1}},
        {"a file through a bind mount",
         through([](const std::string& view) {
             ::open((view + "textures/!dontremove.txt").c_str(), O_RDONLY);
         }),
         {0}},
        {"a file mapped through a bind mount",
         through([](const std::string& view) {
             const int fd = ::open((view + "textures/!dontremove.txt").c_str(), O_RDONLY);
             ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
             ::close(fd);
         }),
         {0}},
        // Its link's text names a file inside textures_lato: the device tells it is not.
        {"a file of a file system mounted over a set's path",
         [&] {
             if (ownMountNamespace() &&
                 ::mount("tmpfs", in("textures_lato").c_str(), "tmpfs", 0, nullptr) == 0) {
                 ::open(in("textures_lato/!dontremove.txt").c_str(), O_RDWR | O_CREAT, 0600);
             }
         },
         {}},
    };
    for (const Row& row : rows) {
        const pid_t child = spawn(row.hold);
        std::vector<Holder> expected;
        if (!row.folders.empty()) {
            expected.push_back({.program = programName(),
                                .pid = static_cast<unsigned long>(child),
                                .folders = row.folders});
        }
        EXPECT_EQ(holdersOf({"textures", "textures_lato"}), expected) << row.name;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::erase(children_, child);
    }
}

// Where this namespace shows the host folder at a second path too (a bind mount), a holder that
// went in by that path is found by it. Tried by a child in a namespace of its own, which makes
// the mount and asks.
TEST_F(ProcessTable, FindsAHolderThatWentInThroughABindMount) {
    std::filesystem::create_directory(host.root() / "widok");
    const pid_t asking = ::fork();
    if (asking == 0) {
        if (!ownMountNamespace() ||
            ::mount(host.root().c_str(), in("widok").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(77);
        }
        const pid_t holder = spawn([&] { (void)!::chdir(in("widok/textures_lato").c_str()); });
        const std::vector<Holder> found = holdersOf({"textures", "textures_lato"});
        const bool named = found == std::vector<Holder>{{.program = programName(),
                                                         .pid = static_cast<unsigned long>(holder),
                                                         .folders = {1}}};
        ::kill(holder, SIGKILL);
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(asking, &status, 0), asking);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no mount namespace may be made here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the holder was not named, or not alone";
}

// A program whose path is longer than a link's text may be (PATH_MAX): its exe link cannot be
// read, as a kernel thread's cannot, yet it holds the file it kept open through exec.
TEST_F(ProcessTable, FindsAProgramWhosePathIsTooLongForItsLink) {
    const std::string deep(200, 'd');
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        (void)!::open(in("textures_lato/!dontremove.txt").c_str(), O_RDONLY);
        bool made = ::chdir(host.root().c_str()) == 0;
        for (int depth = 0; made && depth < 24; ++depth) {
            made = ::mkdir(deep.c_str(), 0700) == 0 && ::chdir(deep.c_str()) == 0;
        }
        std::error_code failed;
        std::filesystem::copy_file("/bin/sleep", "sleep", failed);
        if (made && !failed) {
            ::execl("./sleep", "sleep", "1000", nullptr);
        }
        (void)!::write(started[1], "x", 1);
        ::_exit(1);
    }
    children_.push_back(child);
    ::close(started[1]);
    char byte = 0;
    const bool execed = ::read(started[0], &byte, 1) == 0;
    ::close(started[0]);
    ASSERT_TRUE(execed) << "the deep copy of sleep did not start";
    char exe[1];
    ASSERT_LT(::readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), exe, sizeof exe), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);

    EXPECT_EQ(holdersOf({"textures", "textures_lato"}),
              (std::vector<Holder>{
                  {.program = "sleep", .pid = static_cast<unsigned long>(child), .folders = {1}}}));
    // Deeper than a path may name, which remove_all walks by: rm walks it by its folders.
    EXPECT_EQ(std::system(("rm -rf '" + in(deep) + "'").c_str()), 0);
}

// The real file system refuses the real switch, and the holder keeps its files where they were.
TEST_F(ProcessTable, SwitchUnderAHoldingProcessRenamesNothing) {
    const pid_t child =
        spawn([&] { ::open(in("textures_lato/!dontremove.txt").c_str(), O_RDONLY); });
    TestFileSystem files{host.programDirectory()};
    const switching::SwapResult result = testing_host::swapTo(files, host, "lato");
    ASSERT_TRUE(result.refusal);
    EXPECT_EQ(result.refusal->kind, switching::Refusal::Kind::SetInUse);
    EXPECT_EQ(result.refusal->folders, (std::vector<std::string>{"textures_lato"}));
    EXPECT_TRUE(
        std::any_of(result.refusal->holders.begin(), result.refusal->holders.end(),
                    [&](const Holder& h) { return h.pid == static_cast<unsigned long>(child); }));
    EXPECT_EQ(files.renames, 0);
    EXPECT_EQ(host.tree(), kStart);
}

}  // namespace
