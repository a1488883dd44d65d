// The marker reader against a plain line-end scan of the same file, for throughput and peak memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
#include "platform/files/files.h"
#include "switching/marker.h"

// Times readMarker on generated files beside a baseline that only reads the bytes and counts line
// ends. main writes each file and registers both benchmarks for it; after its timed loop, each
// benchmark asks peakKiB for the memory one such read needs. peakKiB starts this same program
// again with --peak-child, and main then does a single read and prints its own peak. That flag
// must therefore be handled before the benchmark library sees the arguments.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// readMarker's buffer size; the baseline reads with the same.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

struct MarkerFile {
    const char* name;
    std::size_t size;
    std::size_t lineLength;  // line end included; 0 for a single line without one
};

const MarkerFile kFiles[] = {
    {"short_lines", 512 * kMiB, 64},
    {"single_line", 64 * kMiB, 0},
};

// The generated markers, removed when the program ends.
class MarkerFolder {
  public:
    std::string pathOf(const MarkerFile& file) const {
        return (folder_.root() / file.name).string();
    }

    void generate(const MarkerFile& file) const {
        std::string block;
        if (file.lineLength == 0) {
            block.assign(kMiB, 'y');
        } else {
            // Two bytes are left for the line end: a length of 64 gives 62 letters and "\r\n". 64
            // divides 1 MiB, so a block is exactly 16384 lines and 512 blocks make the full 512
            // MiB; a length that did not divide it would make the file larger than size.
            std::string line(file.lineLength - 2, 'x');
            line += "\r\n";
            while (block.size() < kMiB) {
                block += line;
            }
        }
        std::ofstream out(pathOf(file), std::ios::binary | std::ios::trunc);
        for (std::size_t written = 0; written < file.size; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        // Closed before the check, so that a failure to write out the last buffered bytes is
        // noticed too.
        out.close();
        if (!out) {
            throw std::runtime_error("could not write " + pathOf(file));
        }
        // Written back now rather than while the first benchmark reads.
        ::sync();
    }

  private:
    bench::TempFolder folder_;
};

switching::MarkerValue readerValue(const std::string& path) {
    return switching::readMarker(platform::systemFileSystem(), path);
}

// What the reader keeps of the file's last line.
bool isExpectedValue(const switching::MarkerValue& value, const MarkerFile& file) {
    // For short_lines the last line is its 62 letters without the line end; for single_line it is
    // the whole 64 MiB. Whatever exceeds kMaxMarkerValueBytes must come back cut to that limit and
    // marked truncated.
    const std::size_t lineText = file.lineLength == 0 ? file.size : file.lineLength - 2;
    const bool truncated = lineText > switching::kMaxMarkerValueBytes;
    return value.truncated == truncated &&
           value.text.size() == (truncated ? switching::kMaxMarkerValueBytes : lineText);
}

// The least any reader of the marker has to do: read every byte and find the line ends.
std::size_t baselineLineEnds(const std::string& path) {
    const auto file = platform::systemFileSystem().openForReading(path);
    std::vector<char> buffer(kBufferSize);
    std::size_t lineEnds = 0;
    for (;;) {
        const std::size_t got = file->read(buffer.data(), buffer.size());
        if (got == 0) {
            return lineEnds;
        }
        const char* at = buffer.data();
        const char* end = at + got;
        // Searches from just after the previous line end. When that was the buffer's last byte,
        // the length is 0, memchr returns null and the next block is read.
        while ((at = static_cast<const char*>(
                    std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
            ++lineEnds;
            ++at;
        }
    }
}

// The high-water mark of this process's resident memory, in KiB.
long residentPeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            // Skips the six characters of "VmHWM:"; stol passes over the blanks and stops before
            // the unit.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Peak resident memory of a fresh process of this program doing one read, in KiB. The child
// reports its own VmHWM: wait4's ru_maxrss would include the parent's peak, which a spawned child
// shares until its exec.
long peakKiB(const std::string& reader, const std::string& path) {
    // The library may call a benchmark function several times while it settles the number of
    // iterations; the result is kept so that the child runs once per reader and file. A failure is
    // not stored, so the next call tries again.
    static std::map<std::string, long> measured;
    const std::string key = reader + " " + path;
    if (const auto known = measured.find(key); known != measured.end()) {
        return known->second;
    }
    // The running program's own path, whatever name or folder it was started with.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string flag = "--peak-child";
    // posix_spawn takes pointers to non-const characters; self and flag are local strings that
    // live until the call is over. The null ends the list.
    std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(reader.c_str()),
                               const_cast<char*>(path.c_str()), nullptr};
    int report[2];
    if (::pipe(report) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, report[0]);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    std::string output;
    char buffer[64];
    // Reads until the child's exit closes the pipe. That end is only seen because the parent has
    // closed its own copy of the write end above.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    // The order matters: child is a valid process id only if the spawn succeeded, and status is
    // filled only by waitpid. Any failure is reported as -1, which then appears as the counter's
    // value.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || output.empty()) {
        return -1;
    }
    return measured[key] = std::stol(output);
}

void readWithReader(benchmark::State& state, const MarkerFile& file, const std::string& path) {
    for (auto _ : state) {
        const switching::MarkerValue value = readerValue(path);
        benchmark::DoNotOptimize(value.text.data());
        // Checked in every iteration, so a reader that is fast but keeps the wrong text gives an
        // error instead of a time.
        if (!isExpectedValue(value, file)) {
            state.SkipWithError("the reader kept the wrong part of the last line");
            return;
        }
    }
    // Bytes over all iterations, from which the library works out the throughput; the size is
    // widened to 64 bits for the product.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size));
    state.counters["peak_KiB"] = static_cast<double>(peakKiB("reader", path));
}

void scanLineEnds(benchmark::State& state, const MarkerFile& file, const std::string& path) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(baselineLineEnds(path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size));
    state.counters["peak_KiB"] = static_cast<double>(peakKiB("baseline", path));
}

}  // namespace

int main(int argc, char** argv) {
    // Four arguments as peakKiB passes them: the program, the flag, "reader" or "baseline", and
    // the path.
    if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) {
        if (std::strcmp(argv[2], "reader") == 0) {
            benchmark::DoNotOptimize(readerValue(argv[3]).text.size());
        } else {
            benchmark::DoNotOptimize(baselineLineEnds(argv[3]));
        }
        // Printed after the read, so the high-water mark includes it. The parent parses this bare
        // number from the pipe.
        std::printf("%ld\n", residentPeakKiB());
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the library's own options; anything left is unknown and ends the
    // program before the large files are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Lives until main returns, so the files are still there when RunSpecifiedBenchmarks reads
    // them.
    const MarkerFolder folder;
    for (const MarkerFile& file : kFiles) {
        folder.generate(file);
        const std::string path = folder.pathOf(file);
        // Registering only stores the function with copies of file and path, so the loop's local
        // path may go out of scope before the run.
        benchmark::RegisterBenchmark((std::string("ReadMarker/") + file.name).c_str(),
                                     readWithReader, file, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ScanLineEnds/") + file.name).c_str(),
                                     scanLineEnds, file, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
