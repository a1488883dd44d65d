#include <windows.h>

#include "platform/command_line/command_line.h"

namespace platform {

// Not CommandLineToArgvW: it reads the trailing separator of "%~dp0" as an escaped quote and
// swallows the rest of the line into the path.
std::vector<switching::Path> commandLineArguments(int, char**) {
    return splitCommandLine(GetCommandLineW());
}

}  // namespace platform
