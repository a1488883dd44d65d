// zmien: the console program. Switches the texture set from a shortcut or a batch file.
#include "app/zmien_command.h"
#include "app/zmien_texts.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    int code = zmien::kFailed;
    if (platform::restrictLibrarySearch()) {
        code = zmien::run(platform::commandLineArguments(argc, argv), platform::systemFileSystem(),
                          platform::write, platform::localDate);
    } else {
        platform::write(platform::Stream::Error, zmien::librarySearchFailedText() + "\n");
    }
    // A console opened for this program alone (a double click, a shortcut) closes with it: what
    // it did, or why it refused, would vanish unread.
    if (platform::ownsConsoleWindow()) {
        platform::write(platform::Stream::Error, std::string(zmien::kPressEnter) + "\n");
        platform::waitForEnter();
    }
    return code;
}
