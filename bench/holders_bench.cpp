// Who holds a set: the check every switch makes on Linux, beside `lsof +D` on the same set. The
// set holds 100 000 files in 100 folders; 200 extra processes hold 50 open files each, all
// outside the set but for one file inside it in each of the first 10, so both find 10 holders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
#include "platform/files/files.h"

namespace {
namespace fs = std::filesystem;

// Times two ways to find the processes holding a texture set: the platform's programsHolding and
// an lsof command read through a pipe. Both benchmarks share one Machine, built on first use,
// which writes the files and forks the children that keep them open. Each reports the count of its
// last iteration as the holders counter, so the two can be compared.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kProcesses = 200;
constexpr int kOpenFiles = 50;
constexpr int kHoldingInside = 10;

void touch(const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "t";
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

// The set, the other files and the processes that hold them, made once; the processes are
// killed at exit.
struct Machine {
    // Declared before set, whose initializer calls folder.root(). As a member it is also destroyed
    // only after the destructor's body has ended the children.
    bench::TempFolder folder;
    fs::path set = folder.root() / "textures";
    std::vector<pid_t> children;

    Machine() {
        for (int f = 0; f < kFolders; ++f) {
            const fs::path sub = set / ("folder_" + std::to_string(f));
            fs::create_directories(sub);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                touch(sub / ("tekstura_" + std::to_string(i) + ".dds"));
            }
        }
        const fs::path other = folder.root() / "other";
        fs::create_directories(other);
        for (int i = 0; i < kOpenFiles; ++i) {
            touch(other / ("plik_" + std::to_string(i)));
        }
        for (int p = 0; p < kProcesses; ++p) {
            // The child writes one byte here once it has gone through its files, and the parent
            // waits for it, so no measurement starts while children are still opening theirs.
            int ready[2];
            if (::pipe(ready) != 0) {
                throw std::runtime_error("pipe failed");
            }
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                for (int i = 0; i < kOpenFiles; ++i) {
                    // Child 3, for example, opens folder_7/tekstura_3.dds and then plik_1 to
                    // plik_49; child 10 opens plik_0 to plik_49 and holds nothing in the set.
                    const bool inside = p < kHoldingInside && i == 0;
                    const fs::path file =
                        inside ? set / "folder_7" / ("tekstura_" + std::to_string(p) + ".dds")
                               : other / ("plik_" + std::to_string(i));
                    ::open(file.c_str(), O_RDONLY);
                }
                (void)!::write(ready[1], "x", 1);
                // The child must never leave this loop: it would go on with the parent's
                // constructor and fork children of its own. pause returns after a handled signal,
                // hence the loop.
                for (;;) {
                    ::pause();
                }
            }
            ::close(ready[1]);
            char byte = 0;
            // The parent has closed its write end, so a child that dies early gives 0 bytes here
            // instead of blocking the read for ever.
            if (::read(ready[0], &byte, 1) != 1) {
                throw std::runtime_error("a holding process did not start");
            }
            ::close(ready[0]);
            children.push_back(child);
        }
    }
    ~Machine() {
        for (const pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
};

Machine& machine() {
    static Machine instance;
    return instance;
}

void HoldersCheck(benchmark::State& state) {
    // Called before the timed loop, so building the files and processes is not measured.
    Machine& m = machine();
    const std::vector<switching::Path> folders{m.set.string(),
                                               (m.folder.root() / "textures_lato").string()};
    std::size_t found = 0;
    for (auto _ : state) {
        found = platform::systemFileSystem().programsHolding(folders).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["holders"] = static_cast<double>(found);
}
BENCHMARK(HoldersCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void LsofPlusD(benchmark::State& state) {
    Machine& m = machine();
    // -t prints bare process ids, one per line, so lines count processes rather than open files;
    // +D descends the whole tree. The quotes keep the shell from splitting the path at spaces.
    const std::string command = "lsof -w -t +D '" + m.set.string() + "'";
    std::size_t found = 0;
    for (auto _ : state) {
        // pclose runs at the end of each iteration and waits for lsof to exit, so its whole life
        // is timed.
        const std::unique_ptr<FILE, int (*)(FILE*)> lsof(::popen(command.c_str(), "r"), ::pclose);
        if (!lsof) {
            state.SkipWithError("lsof could not be started");
            return;
        }
        found = 0;
        char line[64];
        while (std::fgets(line, sizeof line, lsof.get()) != nullptr) {
            ++found;
        }
    }
    state.counters["holders"] = static_cast<double>(found);
}
BENCHMARK(LsofPlusD)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
