#include "switching/season_name.h"

namespace switching {

std::string printableValue(std::string_view value) {
    std::string shown(value);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return shown;
}

std::string shortenedText(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++characters) {
        if (characters == maxCharacters) {
            return std::string(utf8.substr(0, at)) + "…";
        }
        // A lead byte takes its continuation bytes along; any other byte, a stray continuation
        // byte included, is a character of its own, so that no text escapes the limit.
        const auto lead = static_cast<unsigned char>(utf8[at++]);
        const std::size_t following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        for (std::size_t i = 0; i < following && at < utf8.size() &&
                                (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
             ++i) {
            ++at;
        }
    }
    return std::string(utf8);
}

}  // namespace switching
