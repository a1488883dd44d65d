// Whether a marker value can become the end of a folder name.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace switching {

// The value must stay one plain name component: a separator, a drive colon, a wildcard or a
// control byte would let the marker steer the path or the shell elsewhere, and Windows drops a
// trailing space or dot, so "zima." would name a different folder than the one checked. The
// empty value is allowed: it parks the set as "textures_".
template <class Char>
bool isUsableSeasonName(std::basic_string_view<Char> value) {
    for (const Char c : value) {
        // Widened without sign extension so that bytes of 0x80 and above stay allowed.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        if (code < 0x20) {
            return false;
        }
        switch (code) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                return false;
            default:
                break;
        }
    }
    return value.empty() || (value.back() != Char(' ') && value.back() != Char('.'));
}

// The value for a message: control bytes shown as "?".
std::string printableValue(std::string_view value);

// At most maxCharacters characters of UTF-8 text, with "…" in place of the rest.
std::string shortenedText(std::string_view utf8, std::size_t maxCharacters);

// Whether two names are one as the file system compares them: byte for byte, or, where it
// ignores case, with ASCII letters in either case.
bool sameName(std::string_view a, std::string_view b, bool ignoreCase);

}  // namespace switching
