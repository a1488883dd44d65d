#include "app/window_start.h"
#include "platform/command_line/command_line.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "window/form.h"
#include "window/texts.h"

#ifndef _WIN32
#include "app/remembered_folder.h"
#endif

int main(int argc, char** argv) {
    switching::FileSystem& files = platform::systemFileSystem();
    auto application = platform::createApplication(window::desktopWords(files));
    // An installed Linux program lies apart from the host's folder, so it remembers the folder
    // and asks for it; on Windows the program is copied into the host's folder and works there.
#ifdef _WIN32
    program_folder::FolderMemory* memory = nullptr;
#else
    remembered_folder::XdgMemory xdgMemory(remembered_folder::processEnvironment());
    program_folder::FolderMemory* memory = &xdgMemory;
#endif
    const program_folder::WindowStart start = program_folder::windowFolder(
        *application, files, platform::commandLineArguments(argc, argv), memory);
    if (!start.directory) {
        return start.exitCode;
    }
    TForm1 Form1(*application, files, *start.directory, start.named);
    application->run();
    return 0;
}
