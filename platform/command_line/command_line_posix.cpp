#include "platform/command_line/command_line.h"

namespace platform {

std::vector<switching::Path> commandLineArguments(int argc, char** argv) {
    return std::vector<switching::Path>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace platform
