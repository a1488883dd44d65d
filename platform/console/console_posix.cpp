#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/console.h"

namespace platform {

bool restrictLibrarySearch() {
    return true;
}

void write(Stream stream, std::string_view utf8) {
    const int fd = stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t written = ::write(fd, utf8.data(), utf8.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A closed stream loses the text; the exit code still tells.
        if (written <= 0) {
            return;
        }
        utf8.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A terminal outlives the programs started in it.
bool ownsConsoleWindow() {
    return false;
}

void waitForEnter() {
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
}

std::chrono::year_month_day localDate() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace platform
