#include "app/window_start.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "window/form.h"
#include "window/texts.h"

// An installed Linux program lies apart from the host's folder, so it asks for it; on Windows the
// program is copied into the host's folder and works there.
#ifdef _WIN32
constexpr bool kAskWithoutSet = false;
#else
constexpr bool kAskWithoutSet = true;
#endif

int main(int argc, char** argv) {
    switching::FileSystem& files = platform::systemFileSystem();
    auto application = platform::createApplication(window::desktopWords(files));
    const program_folder::WindowStart start = program_folder::windowFolder(
        *application, files, platform::commandLineArguments(argc, argv), kAskWithoutSet);
    if (!start.directory) {
        return start.exitCode;
    }
    TForm1 Form1(*application, files, *start.directory, start.named);
    application->run();
    return 0;
}
