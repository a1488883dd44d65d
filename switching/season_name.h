// Whether a marker value can become the end of a folder name, and names compared as the file
// system compares them.
#pragma once

#include <cstddef>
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

// The text with every byte that is no part of valid UTF-8 written as "\xB3", so that a message
// stays text whatever bytes a file holds (on Linux a marker's bytes reach it as they are).
std::string escapedText(std::string_view bytes);

// The one case folding of names: an ASCII capital becomes its small letter, every other unit
// stays, so that no code page or locale decides what a name matches.
template <class Char>
constexpr Char foldedCase(Char c) {
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

// The text with foldedCase applied to every unit.
template <class Char>
std::basic_string<Char> foldedText(std::basic_string_view<Char> text) {
    std::basic_string<Char> folded(text);
    for (Char& c : folded) {
        c = foldedCase(c);
    }
    return folded;
}

// Whether two names are one as the file system compares them: unit for unit, or, where it
// ignores case, after foldedCase. Native paths pass as basic_string_view<PathChar>.
template <class Char>
constexpr bool sameName(std::basic_string_view<Char> a,
                        std::type_identity_t<std::basic_string_view<Char>> b, bool ignoreCase) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && (!ignoreCase || foldedCase(a[i]) != foldedCase(b[i]))) {
            return false;
        }
    }
    return true;
}
inline bool sameName(std::string_view a, std::string_view b, bool ignoreCase) {
    return sameName<char>(a, b, ignoreCase);
}

// Whether name starts with prefix, compared as sameName compares.
template <class Char>
constexpr bool startsWithName(std::basic_string_view<Char> name,
                              std::type_identity_t<std::basic_string_view<Char>> prefix,
                              bool ignoreCase) {
    return name.size() >= prefix.size() &&
           sameName<Char>(name.substr(0, prefix.size()), prefix, ignoreCase);
}

}  // namespace switching
