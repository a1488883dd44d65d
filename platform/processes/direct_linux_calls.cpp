/*
 * Reduces Wine's version text to a major and minor number, then joins it with the host's other
 * answers, where an unreadable version or an empty build id refuses direct calls.
 */
#include "platform/processes/direct_linux_calls.h"

#include <optional>
#include <utility>

namespace platform {
namespace {

// The leading number of text, taken off it; none if it starts with no digit.
std::optional<unsigned> number(std::string_view& text) {
    unsigned value = 0;
    std::size_t at = 0;
    // The bound keeps value from overflowing: "1234567.5" stops at 123456 and leaves "7.5", so
    // version() finds no dot and gives none.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000; ++at) {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
    }
    if (at == 0) {
        return std::nullopt;
    }
    text.remove_prefix(at);
    return value;
}

// "11.5", "11.5.1", "9.0-rc1", "10.2 (Staging)": its major and minor number.
std::optional<std::pair<unsigned, unsigned>> version(std::string_view text) {
    const auto major = number(text);
    if (!major || !text.starts_with('.')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    const auto minor = number(text);
    if (!minor) {
        return std::nullopt;
    }
    return std::pair(*major, *minor);
}

bool mentionsProton(std::string_view text) {
    constexpr std::string_view kProton = "proton";
    // Adding to at, not subtracting from the unsigned size, keeps a text shorter than the word
    // from wrapping around.
    for (std::size_t at = 0; at + kProton.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t c = 0; same && c < kProton.size(); ++c) {
            const char letter = text[at + c];
            same = (letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a')
                                                   : letter) == kProton[c];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool directLinuxCalls(const WineHost& host) {
    const auto wine = version(host.version);
    // Pairs compare the major number first: 9.20 and 11.4 pass, 11.5 does not, nor "11.5-rc1",
    // whose suffix is ignored.
    return host.throughDriveZ != "1" && wine && *wine < std::pair(11u, 5u) &&
           !host.buildId.empty() && !mentionsProton(host.buildId) && host.system == "Linux" &&
           host.x86;
}

}  // namespace platform
