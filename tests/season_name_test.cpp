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

TEST(SeasonName, ControlBytesShownAsQuestionMarks) {
    EXPECT_EQ(switching::printableValue("a\tb\0c\x1f\xc3\xb3"s), "a?b?c?\xc3\xb3");
}

}  // namespace
