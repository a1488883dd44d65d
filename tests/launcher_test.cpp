// zmien as a launcher's prefix, "-- PROGRAM ARGS": every word after the separator reaches the
// host, whatever the switch came to, and the host's exit code is the one that comes back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/zmien_command.h"
#include "platform/files/files.h"
#include "platform/host_start/host_start.h"
#include "tests/support/host_folder.h"
#include "tests/support/sample_sets.h"

namespace {

using Words = std::vector<switching::Path>;

// An empty word and one with a space, the last one of all among them.
const Words kHostCommand = {"/bin/sh", "-c", "exit 7", "sh", "a b", "", "ostatni"};

Words joined(Words first, const Words& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(Launcher, TheHostsCommandIsKeptWholeWhateverTheSwitchCameTo) {
    testing_host::HostFolder host;
    testing_host::addSampleSets(host);
    const std::string folder = host.root().string();
    const std::vector<Words> ownWords = {
        {"lato", "--katalog", folder},                          // switched
        {"lato", "--katalog", folder},                          // nothing to do: summer is active
        {"--katalog", folder, "auto", "--data", "2024-12-24"},  // switched back by the date
        {"zima", "--katalog", folder + "/nie-ma"},              // refused: no such folder
        {"zimaa", "--katalog", folder},                         // wrong usage
    };
    for (const Words& own : ownWords) {
        const zmien::Outcome outcome = zmien::runCommand(
            joined(joined(own, {"--"}), kHostCommand), platform::systemFileSystem(),
            [](platform::Stream, std::string_view) {},
            [] { return std::chrono::year_month_day{std::chrono::year{2024} / 6 / 22}; });
        EXPECT_EQ(outcome.host, kHostCommand) << own.front() << ", exit code " << outcome.code;
    }
}

// What a host started in a child of this process came to: its exit status, or -1.
int exitStatusOfHostStartedIn(const Words& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::startHost(command);  // returns only when the host did not start
        ::_exit(100);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(Launcher, TheHostGetsEveryArgumentAndItsExitCodeComesBack) {
    testing_host::HostFolder folder;
    const std::string record = (folder.root() / "argumenty.txt").string();
    const Words command = {
        "/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"; exit 7", record, "a b", "", "ostatni"};
    EXPECT_EQ(exitStatusOfHostStartedIn(command), 7);
    std::ifstream in(record);
    std::stringstream words;
    words << in.rdbuf();
    EXPECT_EQ(words.str(), "a b||ostatni|");
}

TEST(Launcher, AHostThatCannotStartSaysWhyAsShellsDo) {
    testing_host::HostFolder folder;
    folder.addFile("nie-program");
    const struct {
        std::string program;
        int code;
    } cases[] = {{"nie-ma-takiego-programu", 127}, {(folder.root() / "nie-program").string(), 126}};
    for (const auto& c : cases) {
        const platform::HostRun run = platform::startHost({c.program});
        EXPECT_FALSE(run.started) << c.program;
        EXPECT_EQ(run.exitCode, c.code) << c.program;
        EXPECT_FALSE(run.systemText.empty()) << c.program;
    }
}

}  // namespace
