#include "platform/command_line/command_line.h"
#include "platform/command_line/command_line_words.h"

namespace platform {

using command_line_detail::forEachArgument;

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    forEachArgument(line, [&](std::wstring&& argument, std::size_t) {
        arguments.push_back(std::move(argument));
        return false;
    });
    return arguments;
}

}  // namespace platform
