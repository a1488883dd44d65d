// zmien: the console program. Switches the texture set from a shortcut or a batch file, or
// before it starts the host (the launcher's form, "-- PROGRAM ARGS").
#include "app/window_start.h"
#include "app/zmien_command.h"
#include "app/zmien_texts.h"
#include "platform/command_line/command_line.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/host_start/host_start.h"
#include "texts/texts.h"

namespace {

// The window program installed beside zmien (Linux) and its option that shows a notice.
constexpr platform::NoticeWindow kNoticeWindow{zmien::kNoticeCaption, "zmieniacz",
                                               program_folder::kNoticeOption};

// The launcher's form: the host starts whatever zmien's own work came to, and a refusal that
// the player would not see on the error stream (a log, a console about to close) is shown in a
// window first.
int startHost(const zmien::Outcome& outcome) {
    const bool seen = platform::errorStreamIsSeen();
    platform::leaveOwnConsole();
    if (!outcome.notice.empty() && !seen) {
        platform::showNotice(outcome.notice, kNoticeWindow);
    }
    const platform::HostRun run = platform::startHost(outcome.host);
    if (!run.started) {
        const std::string why = texts::sentence(
            zmien::hostNotStartedText(platform::systemFileSystem().toUtf8(outcome.host.front()),
                                      run.exitCode == 127, run.systemText));
        platform::write(platform::Stream::Error, why + "\n");
        if (!seen) {
            platform::showNotice(why, kNoticeWindow);
        }
    }
    return run.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    zmien::Outcome outcome;
    if (platform::restrictLibrarySearch()) {
        outcome =
            zmien::runCommand(platform::commandLineArguments(argc, argv),
                              platform::systemFileSystem(), platform::write, platform::localDate);
    } else {
        // Nothing is switched then, but the host still starts.
        const std::string why = zmien::librarySearchFailedText();
        platform::write(platform::Stream::Error, why + "\n");
        outcome.host = zmien::parseArguments(platform::commandLineArguments(argc, argv),
                                             platform::systemFileSystem())
                           .host;
        outcome.notice = why;
    }
    if (!outcome.host.empty()) {
        return startHost(outcome);
    }
    // A console opened for this program alone (a double click, a shortcut) closes with it: what
    // it did, or why it refused, would vanish unread.
    if (platform::ownsConsoleWindow()) {
        platform::write(platform::Stream::Error, std::string(zmien::kPressEnter) + "\n");
        platform::waitForEnter();
    }
    return outcome.code;
}
