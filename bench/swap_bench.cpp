// The cost of a swap against the size of the sets, beside switching by copying the set's files.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/temp_folder.h"
#include "platform/files/files.h"
#include "switching/swap.h"

namespace {
namespace fs = std::filesystem;
using bench::TempFolder;

constexpr int kSetSizes[] = {10, 10'000, 100'000};
// Small files: the copy's cost below is the least a copy-based switch pays per file.
constexpr std::size_t kTextureBytes = 1024;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

void makeSet(const fs::path& folder, int files, const std::string& marker) {
    fs::create_directory(folder);
    const std::string texture(kTextureBytes, 't');
    for (int i = 0; i < files; ++i) {
        writeFile(folder / ("tekstura_" + std::to_string(i) + ".dds"), texture);
    }
    if (!marker.empty()) {
        writeFile(folder / "!dontremove.txt", marker);
    }
}

// A host folder per set size, built on first use: winter active, summer parked.
struct SwapHost {
    TempFolder folder;
    std::string activeKey = "zima";
};

SwapHost& swapHost(int files) {
    static std::map<int, std::unique_ptr<SwapHost>> hosts;
    auto& host = hosts[files];
    if (!host) {
        host = std::make_unique<SwapHost>();
        makeSet(host->folder.root() / "textures", files, "zima\r\n");
        makeSet(host->folder.root() / "textures_lato", files, "lato\r\n");
        ::sync();
    }
    return *host;
}

// The same sets for the copy-based switch: the sets stay where they are, their files are copied
// over the active folder's.
struct CopyHost {
    TempFolder folder;
    bool summerActive = false;
};

CopyHost& copyHost(int files) {
    static std::map<int, std::unique_ptr<CopyHost>> hosts;
    auto& host = hosts[files];
    if (!host) {
        host = std::make_unique<CopyHost>();
        makeSet(host->folder.root() / "textures", files, "");
        makeSet(host->folder.root() / "zima", files, "");
        makeSet(host->folder.root() / "lato", files, "");
        ::sync();
    }
    return *host;
}

void swapBackAndForth(benchmark::State& state) {
    SwapHost& host = swapHost(static_cast<int>(state.range(0)));
    switching::FileSystem& files = platform::systemFileSystem();
    const std::string directory = host.folder.root().string() + "/";
    const auto rename = [&files](const switching::Path& from, const switching::Path& to) {
        return files.renameFolder(from, to, {});
    };
    for (auto _ : state) {
        const std::string chosen = host.activeKey == "zima" ? "lato" : "zima";
        const switching::SwapRequest request{
            .programDirectory = directory, .chosenKey = chosen, .rename = rename, .confirm = {}};
        if (switching::switchSeason(files, request).outcome !=
            switching::SwapResult::Outcome::Swapped) {
            state.SkipWithError("the swap did not swap");
            return;
        }
        host.activeKey = chosen;
    }
}

void copyBackAndForth(benchmark::State& state) {
    CopyHost& host = copyHost(static_cast<int>(state.range(0)));
    const fs::path active = host.folder.root() / "textures";
    for (auto _ : state) {
        const fs::path chosen = host.folder.root() / (host.summerActive ? "zima" : "lato");
        for (const auto& entry : fs::directory_iterator(chosen)) {
            fs::copy_file(entry.path(), active / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
        host.summerActive = !host.summerActive;
    }
}

}  // namespace

BENCHMARK(swapBackAndForth)
    ->Name("Swap")
    ->ArgName("files")
    ->Arg(kSetSizes[0])
    ->Arg(kSetSizes[1])
    ->Arg(kSetSizes[2])
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(copyBackAndForth)
    ->Name("CopySwitch")
    ->ArgName("files")
    ->Arg(kSetSizes[0])
    ->Arg(kSetSizes[1])
    ->Arg(kSetSizes[2])
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
