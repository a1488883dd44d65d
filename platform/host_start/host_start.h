// zmien as a launcher's prefix: whether the player sees its error stream, a window for a notice
// the player would not see there, and the host's program started in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "switching/file_system.h"

namespace platform {

// Whether the error stream reaches the player: a terminal (POSIX), or a console that stays
// after this program (Windows: one it shares with a shell or a batch file). A log file, a pipe,
// or a console made for this program alone, which goes before the host starts, does not.
bool errorStreamIsSeen();

// Lets go of a console made for this program alone (Windows), so that no console window stays
// on the screen while the host runs; a shared console, or a terminal, stays.
void leaveOwnConsole();

// The window a notice is shown in.
struct NoticeWindow {
    std::string_view caption;  // Windows: the message box's caption
    // POSIX: the window program, looked for beside this one, then on PATH, and its option that
    // shows the text after it with an OK button. Once its window is up it closes its standard
    // output, so that a window that never comes up cannot hold the host back.
    std::string_view program;
    std::string_view option;
};

// Shows UTF-8 text in a window the player acknowledges with Enter or OK, and returns then. Returns
// at once where there is no display (no DISPLAY or WAYLAND_DISPLAY, no visible desktop) or where
// it shows the game alone (Steam's Game Mode: XDG_CURRENT_DESKTOP is "gamescope"), and after a few
// seconds where the window does not come up.
void showNotice(std::string_view text, const NoticeWindow& window);

// Starts command (the program and its arguments after "--") in this environment and working
// folder. POSIX: replaces this process with it, the program looked for on PATH as a shell does;
// returns only when that fails. Windows: starts the rest of this process's own command line after
// its " -- " as written, so that quoting survives, waits for it and returns its exit code.
struct HostRun {
    // The host's; when it did not start, 127 for no such program and 126 for one that cannot be
    // run, as shells say.
    int exitCode = 0;
    bool started = false;
    std::string systemText;  // when not started: the system's own words, UTF-8
};
HostRun startHost(const std::vector<switching::Path>& command);

}  // namespace platform
