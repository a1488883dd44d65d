// Start to mapped: how long each program takes from its start to its first top-level window
// mapped on the X display, runs interleaved so that a machine whose load changes meets every
// program alike. With --crowd, 200 more processes hold 50 open files each meanwhile, as a busy
// machine has them (the window's look at the folder reads every process's files).
//   start_to_mapped [--crowd] RUNS NAME PROGRAM [ARGS...] -- NAME PROGRAM [ARGS...] ...
// Prints, per program, the median and the quartiles in milliseconds, and the process count.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCrowd = 200;
constexpr int kOpenFiles = 50;

struct Program {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> milliseconds;
};

std::vector<pid_t> startCrowd(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kOpenFiles; ++i) {
        std::FILE* file = std::fopen((folder / ("plik_" + std::to_string(i))).c_str(), "w");
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    std::vector<pid_t> crowd;
    for (int p = 0; p < kCrowd; ++p) {
        int ready[2];
        if (::pipe(ready) != 0) {
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            for (int i = 0; i < kOpenFiles; ++i) {
                ::open((folder / ("plik_" + std::to_string(i))).c_str(), O_RDONLY);
            }
            (void)!::write(ready[1], "x", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        crowd.push_back(child);
    }
    return crowd;
}

int processCount() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    for (dirent* entry; proc != nullptr && (entry = ::readdir(proc)) != nullptr;) {
        count += entry->d_name[0] >= '0' && entry->d_name[0] <= '9' ? 1 : 0;
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return count;
}

// The milliseconds from the start of command to the first map of a top-level window; -1 when
// none came within a minute.
double startToMapped(Display* display, const std::vector<std::string>& command) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> arguments;
        for (const std::string& argument : command) {
            arguments.push_back(const_cast<char*>(argument.c_str()));
        }
        arguments.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::setpgid(0, 0);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::setpgid(child, child);
    double elapsed = -1;
    const int connection = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Override-redirect windows are menus and tooltips, Wine's among them.
            if (event.type == MapNotify && event.xmap.event == root &&
                !event.xmap.override_redirect) {
                elapsed = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - started)
                              .count();
            }
        }
        if (elapsed >= 0 || std::chrono::steady_clock::now() - started > std::chrono::minutes(1)) {
            break;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval wait{0, 100000};
        ::select(connection + 1, &readable, nullptr, nullptr, &wait);
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    return elapsed;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    const bool crowd = at < argc && std::strcmp(argv[at], "--crowd") == 0;
    at += crowd ? 1 : 0;
    if (argc - at < 3) {
        std::fprintf(stderr,
                     "usage: start_to_mapped [--crowd] RUNS NAME PROGRAM [ARGS...] "
                     "[-- NAME PROGRAM [ARGS...]]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[at++]);
    std::vector<Program> programs(1);
    for (; at < argc; ++at) {
        if (std::strcmp(argv[at], "--") == 0) {
            programs.emplace_back();
        } else if (programs.back().name.empty()) {
            programs.back().name = argv[at];
        } else {
            programs.back().command.emplace_back(argv[at]);
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "start_to_mapped: no X display\n");
        return 2;
    }
    const std::filesystem::path files =
        std::filesystem::temp_directory_path() / ("start_to_mapped_" + std::to_string(::getpid()));
    const std::vector<pid_t> others = crowd ? startCrowd(files) : std::vector<pid_t>{};
    // One unmeasured start each: the page cache and, under Wine, the server warmed alike.
    for (Program& program : programs) {
        startToMapped(display, program.command);
    }
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            const double milliseconds = startToMapped(display, program.command);
            if (milliseconds < 0) {
                std::fprintf(stderr, "start_to_mapped: %s mapped no window\n",
                             program.name.c_str());
                return 1;
            }
            program.milliseconds.push_back(milliseconds);
        }
    }
    const int processes = processCount();
    for (const pid_t other : others) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }
    std::filesystem::remove_all(files);
    for (const Program& program : programs) {
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%d\n", program.name.c_str(),
                    quantile(program.milliseconds, 0.5), quantile(program.milliseconds, 0.25),
                    quantile(program.milliseconds, 0.75), processes);
    }
    XCloseDisplay(display);
    return 0;
}
