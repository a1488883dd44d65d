#include <gtest/gtest.h>

#include <string>

#include "switching/season_name.h"

namespace {

using namespace std::string_literals;

struct NameCase {
    std::string value;
    bool usable;
};

TEST(SeasonName, RefusesWhatCouldSteerAPathOrTheShell) {
    const NameCase cases[] = {
        {"zima", true},
        {"", true},
        {" zima", true},
        {"ZIMA", true},
        {"\xef\xbb\xbfzima", true},
        {"zi ma", true},
        {"zima(2)", true},
        {"zima.", false},
        {"zima ", false},
        {".", false},
        {"..", false},
        {"..\\x", false},
        {"../x", false},
        {"a/b", false},
        {"C:", false},
        {"zi*", false},
        {"zi?a", false},
        {"\"zima\"", false},
        {"<zima>", false},
        {"zima|calc", false},
        {"zi\tma", false},
        {"zima\x1f", false},
        {"zi\0ma"s, false},
        {"\x7f", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(switching::isUsableSeasonName(std::string_view(c.value)), c.usable)
            << '"' << c.value << '"';
    }
}

TEST(SeasonName, WideNamesFollowTheSameRule) {
    EXPECT_TRUE(switching::isUsableSeasonName(std::wstring_view(L"zima\u00f3")));
    EXPECT_FALSE(switching::isUsableSeasonName(std::wstring_view(L"zi\\ma")));
    EXPECT_FALSE(switching::isUsableSeasonName(std::wstring_view(L"zima.")));
}

// Where the file system ignores case, only ASCII letters match their other case: the letters
// next to them in the code table, Polish letters and other code pages' letters stay distinct.
TEST(SeasonName, NamesCompareAsTheFileSystemDoes) {
    struct Case {
        std::string_view a, b;
        bool sameIgnoringCase, sameByBytes;
    };
    const Case cases[] = {
        {"textures_zima", "textures_zima", true, true},
        {"TEXTURES_Zima", "textures_zima", true, false},
        {"textures_zima", "textures_zim", false, false},
        {"@[`{", "@[`{", true, true},
        {"@[", "`{", false, false},
        {"`{", "@[", false, false},
        {"jesie\xc5\x83", "jesie\xc5\x84", false, false},  // Ń and ń
        {"\xb3", "\xa3", false, false},                    // ł and Ł in Windows-1250
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(switching::sameName(c.a, c.b, true), c.sameIgnoringCase) << c.a << " " << c.b;
        EXPECT_EQ(switching::sameName(c.a, c.b, false), c.sameByBytes) << c.a << " " << c.b;
    }
    EXPECT_TRUE(switching::sameName<wchar_t>(L"TEXTURES_ZIMA", L"textures_zima", true));
    EXPECT_FALSE(switching::sameName<wchar_t>(L"\u0143", L"\u0144", true));
    EXPECT_TRUE(switching::startsWithName<wchar_t>(L"Textures_lato", L"textures", true));
    EXPECT_FALSE(switching::startsWithName<wchar_t>(L"Textures_lato", L"textures", false));
    EXPECT_FALSE(switching::startsWithName<char>("textur", "textures", true));
}

TEST(SeasonName, ControlBytesShownAsQuestionMarks) {
    EXPECT_EQ(switching::printableValue("a\tb\0c\x1f\xc3\xb3"s), "a?b?c?\xc3\xb3");
}

// Only what is not UTF-8 is escaped, byte by byte, so that a message stays text.
TEST(SeasonName, BytesThatAreNotTextShownEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"zima", "zima"},
        {"lato \xc5\x82\xe2\x80\xa6\xf0\x9f\x98\x80", "lato \xc5\x82\xe2\x80\xa6\xf0\x9f\x98\x80"},
        {"zi\xb3ma", "zi\\xB3ma"},     // ł in Windows-1250
        {"\x80\xbf", "\\x80\\xBF"},    // continuations with no lead
        {"a\xc5", "a\\xC5"},           // a character cut short at the end
        {"\xe2\x80z", "\\xE2\\x80z"},  // ...or before another
        {"\xc0\xaf", "\\xC0\\xAF"},    // "/" written overlong
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\\x41", "\\x41"},  // a backslash stays as written
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(switching::escapedText(bytes), shown) << shown;
    }
}

}  // namespace
