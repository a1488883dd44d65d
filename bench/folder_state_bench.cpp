// The state of a crowded program folder against the least it takes: one listing of the folder,
// one read of each set's marker and a check in C of the same /proc files for the same sets; and
// the part of the state that grows with the machine's processes, the check for programs holding
// the sets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/holders_check.h"
#include "bench/temp_folder.h"
#include "platform/files/files.h"
#include "switching/folder_state.h"
#include "switching/marker.h"

namespace {
namespace fs = std::filesystem;

// What a host's folder holds beside the sets: its own files and folders.
constexpr int kOtherEntries = 10'000;
// The active set, then the parked ones, each with its marker's value.
constexpr std::pair<const char*, const char*> kSets[] = {
    {"textures", "zima"},          {"textures_wiosna", "wiosna"}, {"textures_lato", "lato"},
    {"textures_jesien", "jesien"}, {"textures_zima", "zima"},
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

// Built once for all benchmarks: a tenth of the other entries are folders, and some names start
// like a set's.
struct Host {
    Host() {
        for (int i = 0; i < kOtherEntries; ++i) {
            const std::string name =
                (i % 100 == 0 ? "texture_" : "plik_") + std::to_string(i) + ".dat";
            if (i % 10 == 0) {
                fs::create_directory(folder.root() / name);
            } else {
                writeFile(folder.root() / name, "");
            }
        }
        for (const auto& [set, value] : kSets) {
            fs::create_directory(folder.root() / set);
            writeFile(folder.root() / set / "!dontremove.txt", std::string(value) + "\r\n");
        }
        ::sync();
    }

    bench::TempFolder folder;
};

std::string programDirectory() {
    static const Host host;
    return host.folder.root().string() + "/";
}

void inspectFolder(benchmark::State& state) {
    switching::FileSystem& files = platform::systemFileSystem();
    const std::string directory = programDirectory();
    for (auto _ : state) {
        const switching::FolderState found = switching::inspectFolder(files, directory);
        if (!found.hasActive || found.parked.size() != std::size(kSets) - 1) {
            state.SkipWithError("the state missed a set");
            return;
        }
        benchmark::DoNotOptimize(found.problems.data());
    }
}

// One listing of the folder and the five marker reads; false (the run skipped) if a marker read
// another value.
bool listedAndRead(switching::FileSystem& files, const std::string& directory,
                   benchmark::State& state) {
    const std::vector<switching::Path> names = files.listFolder(directory);
    benchmark::DoNotOptimize(names.data());
    for (const auto& [set, value] : kSets) {
        const switching::MarkerValue marker =
            switching::readMarker(files, directory + set + "/!dontremove.txt");
        if (marker.text != value) {
            state.SkipWithError("a marker read another value");
            return false;
        }
    }
    return true;
}

void listAndReadMarkers(benchmark::State& state) {
    switching::FileSystem& files = platform::systemFileSystem();
    const std::string directory = programDirectory();
    for (auto _ : state) {
        if (!listedAndRead(files, directory, state)) {
            return;
        }
    }
}

// The look's peer: the listing and the marker reads, and the check in C of the same /proc files
// for the same sets.
void listReadMarkersAndCheck(benchmark::State& state) {
    switching::FileSystem& files = platform::systemFileSystem();
    const std::string directory = programDirectory();
    std::vector<std::string> sets;
    for (const auto& [set, value] : kSets) {
        sets.push_back(directory + set);
    }
    std::vector<const char*> paths;
    for (const std::string& set : sets) {
        paths.push_back(set.c_str());
    }
    for (auto _ : state) {
        if (!listedAndRead(files, directory, state)) {
            return;
        }
        if (holders_check(paths.data(), static_cast<int>(paths.size())) != 0) {
            state.SkipWithError("a program holds a set");
            return;
        }
    }
}

// The processes in /proc, and those of them whose program this user may read (the check reads
// the links and maps of these).
void countProcesses(benchmark::State& state) {
    int processes = 0, programs = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            ++processes;
            char exe[1];
            programs += ::readlink((entry.path() / "exe").c_str(), exe, sizeof exe) > 0 ? 1 : 0;
        }
    }
    state.counters["processes"] = processes;
    state.counters["programs"] = programs;
}

void checkHolders(benchmark::State& state) {
    switching::FileSystem& files = platform::systemFileSystem();
    const std::string directory = programDirectory();
    std::vector<switching::Path> sets;
    for (const auto& [set, value] : kSets) {
        sets.push_back(directory + set);
    }
    for (auto _ : state) {
        if (!files.programsHolding(sets).empty()) {
            state.SkipWithError("a program holds a set");
            return;
        }
    }
    countProcesses(state);
}

}  // namespace

BENCHMARK(inspectFolder)->Name("FolderState")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(listAndReadMarkers)
    ->Name("ListAndReadMarkers")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(listReadMarkersAndCheck)
    ->Name("ListReadMarkersAndCheck")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(checkHolders)->Name("HoldersCheck")->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
