#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host_start/host_start.h"

extern char** environ;

namespace platform {
namespace {

// How long the notice's window may take to come up: it opens a display and one window.
constexpr int kWindowUpMilliseconds = 10000;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// This program's folder, with the separator; empty when it cannot be read.
std::string ownFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

void waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool errorStreamIsSeen() {
    return ::isatty(STDERR_FILENO) == 1;
}

// A terminal outlives the programs started in it.
void leaveOwnConsole() {}

void showNotice(std::string_view text, const NoticeWindow& window) {
    // Steam's Game Mode (gamescope, which names itself the desktop of all it runs) shows only
    // the game: a window there would wait unseen.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if ((!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) ||
        (desktop != nullptr && std::string_view(desktop) == "gamescope")) {
        return;
    }
    int up[2];
    if (::pipe2(up, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
    std::string program(window.program);
    std::string option(window.option);
    std::string shown(text);
    char* arguments[] = {program.data(), option.data(), shown.data(), nullptr};
    const std::string beside = ownFolder() + program;
    pid_t child = 0;
    int error = ::posix_spawn(&child, beside.c_str(), &actions, nullptr, arguments, environ);
    if (error != 0) {
        error = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(up[1]);
    if (error != 0) {
        ::close(up[0]);
        return;
    }
    // The end of the pipe: the window is up, or its program ended (no display it could open).
    // Until then the wait is bounded; after it, the player's acknowledgement is awaited.
    pollfd ready{up[0], POLLIN, 0};
    int polled = 0;
    while ((polled = ::poll(&ready, 1, kWindowUpMilliseconds)) < 0 && errno == EINTR) {
    }
    ::close(up[0]);
    if (polled <= 0) {
        ::kill(child, SIGTERM);
    }
    waitFor(child);
}

HostRun startHost(const std::vector<switching::Path>& command) {
    std::vector<char*> arguments;
    for (const switching::Path& word : command) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    ::execvp(arguments.front(), arguments.data());
    const int error = errno;
    return {error == ENOENT ? 127 : 126, false, std::strerror(error)};
}

}  // namespace platform
