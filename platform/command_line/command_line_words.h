// How a Windows command line is read argument by argument, for the splitter and for what follows
// "--" (platform/command_line/command_line.h); within the platform layer only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::command_line_detail {

inline bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Calls take(argument, end) for each argument in turn, end being where it ends in the line, until
// take returns true. The rules: splitCommandLine's, in platform/command_line/command_line.h.
template <typename Take>
void forEachArgument(std::wstring_view line, Take take) {
    std::size_t at = 0;
    if (at < line.size() && line[at] == L'"') {
        const std::size_t close = line.find(L'"', at + 1);
        at = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !isBlank(line[at])) {
        ++at;
    }

    for (;;) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        if (at >= line.size()) {
            return;
        }
        std::wstring argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !isBlank(line[at]))) {
            const wchar_t c = line[at];
            if (c == L'\\') {
                std::size_t run = 0;
                while (at < line.size() && line[at] == L'\\') {
                    ++run;
                    ++at;
                }
                if (at >= line.size() || line[at] != L'"') {
                    argument.append(run, L'\\');
                    continue;
                }
                const bool endsArgument = at + 1 >= line.size() || isBlank(line[at + 1]);
                if (quoted && endsArgument) {
                    argument.append((run + 1) / 2, L'\\');
                    quoted = false;
                    ++at;
                    continue;
                }
                argument.append(run / 2, L'\\');
                if (run % 2 == 1) {
                    argument += L'"';
                    ++at;
                }
                // An even run leaves the quote to group, below.
                continue;
            }
            if (c == L'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += c;
            ++at;
        }
        if (take(std::move(argument), at)) {
            return;
        }
    }
}

}  // namespace platform::command_line_detail
