// A switch as a whole process, as a launcher or a shortcut starts it: zmien linked three ways
// (shared libstdc++ as the .deb has it, static libstdc++ and libgcc, fully static as the tar.gz
// has it) against a C program that makes only the same two renames, and against one that first
// checks the two sets for programs holding them as a switch does (two_renames_checked_c). Each run
// switches a small host folder to the other of two seasons and back on the next. StartProcess is
// the start alone
// (--version): what the linking decides, without the switch's reads and checks. A program named
// after the benchmark's own flags (scripts/bench: the tar.gz's zmien, stripped as installed) is
// measured too, as zmien_targz: the bytes a player runs, beside the variants built here.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/temp_folder.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

void makeSet(const fs::path& folder, const std::string& season) {
    fs::create_directory(folder);
    std::ofstream(folder / "trawa.dds") << "tekstura";
    std::ofstream(folder / "!dontremove.txt") << season << "\r\n";
}

// Runs the program with its output to /dev/null; it must succeed.
void spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " did not switch");
    }
}

// zmien SEASON --katalog HOST, or the C program's HOST ACTIVE CHOSEN, alternating seasons.
void SwitchProcess(benchmark::State& state, const char* program, bool zmien) {
    bench::TempFolder host;
    makeSet(host.root() / "textures", "jesien");
    makeSet(host.root() / "textures_zima", "zima");
    std::string active = "jesien";
    std::string parked = "zima";
    for (auto _ : state) {
        if (zmien) {
            spawn({program, parked, "--katalog", host.root().string()});
        } else {
            spawn({program, host.root().string(), active, parked});
        }
        std::swap(active, parked);
    }
}

void StartProcess(benchmark::State& state, const char* program) {
    for (auto _ : state) {
        spawn({program, "--version"});
    }
}

}  // namespace

BENCHMARK_CAPTURE(StartProcess, two_renames_c, ZMIENIACZ_TWO_RENAMES)->UseRealTime();
BENCHMARK_CAPTURE(StartProcess, zmien_shared, ZMIENIACZ_ZMIEN_SHARED)->UseRealTime();
BENCHMARK_CAPTURE(StartProcess, zmien_static_runtime, ZMIENIACZ_ZMIEN_STATIC_RUNTIME)
    ->UseRealTime();
BENCHMARK_CAPTURE(StartProcess, zmien_static, ZMIENIACZ_ZMIEN_STATIC)->UseRealTime();
BENCHMARK_CAPTURE(SwitchProcess, two_renames_c, ZMIENIACZ_TWO_RENAMES, false)->UseRealTime();
BENCHMARK_CAPTURE(SwitchProcess, two_renames_checked_c, ZMIENIACZ_TWO_RENAMES_CHECKED, false)
    ->UseRealTime();
BENCHMARK_CAPTURE(SwitchProcess, zmien_shared, ZMIENIACZ_ZMIEN_SHARED, true)->UseRealTime();
BENCHMARK_CAPTURE(SwitchProcess, zmien_static_runtime, ZMIENIACZ_ZMIEN_STATIC_RUNTIME, true)
    ->UseRealTime();
BENCHMARK_CAPTURE(SwitchProcess, zmien_static, ZMIENIACZ_ZMIEN_STATIC, true)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 2) {
        std::cerr << "usage: switch_process_bench [benchmark flags] [ZMIEN]\n";
        return 2;
    }
    if (argc == 2) {
        const std::string program = argv[1];
        benchmark::RegisterBenchmark("StartProcess/zmien_targz", [program](
                                                                     benchmark::State& state) {
            StartProcess(state, program.c_str());
        })->UseRealTime();
        benchmark::RegisterBenchmark("SwitchProcess/zmien_targz", [program](
                                                                      benchmark::State& state) {
            SwitchProcess(state, program.c_str(), true);
        })->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
