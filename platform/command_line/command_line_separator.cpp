// Apart from the splitter, so that a program that only splits its command line links none of it.
#include "platform/command_line/command_line.h"
#include "platform/command_line/command_line_words.h"

namespace platform {

using command_line_detail::forEachArgument;
using command_line_detail::isBlank;

std::wstring_view commandLineAfterSeparator(std::wstring_view line) {
    std::wstring_view rest;
    forEachArgument(line, [&](std::wstring&& argument, std::size_t end) {
        if (argument != L"--") {
            return false;
        }
        rest = line.substr(end);
        while (!rest.empty() && isBlank(rest.front())) {
            rest.remove_prefix(1);
        }
        return true;
    });
    return rest;
}

}  // namespace platform
