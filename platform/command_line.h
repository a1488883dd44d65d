// The arguments a program was started with.
#pragma once

#include <vector>

#include "platform/files.h"

namespace platform {

// The arguments after the program's name, in native text (wide on Windows, read from the
// process's command line rather than from argv, which holds only the code page's characters).
std::vector<Path> commandLineArguments(int argc, char** argv);

}  // namespace platform
