#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/ui.h"
#include "texts/texts.h"
#include "window/texts.h"

namespace {

TEST(Sentence, EndsWithOneFullStopOrItsOwnPunctuation) {
    const std::pair<const char*, const char*> cases[] = {
        {"File not found", "File not found."},
        {"", ""},
        {"Done.", "Done."},
        {"Why?", "Why?"},
        {"Stop!", "Stop!"},
        {"I/O error 7", "I/O error 7."},
        {"ends with -", "ends with -."},
        {"ends with „x”", "ends with „x”."},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(texts::sentence(message), shown) << message;
    }
}

TEST(ApplicationTitle, IsTheFileNameUpToTheFirstDotInLowerCaseAfterTheFirstLetter) {
    EXPECT_EQ(platform::defaultApplicationTitle("Zmieniacz.exe"), "Zmieniacz");
    EXPECT_EQ(platform::defaultApplicationTitle("SeasonTool.exe"), "Seasontool");
    EXPECT_EQ(platform::defaultApplicationTitle("my.tool.exe"), "my");
    EXPECT_EQ(platform::defaultApplicationTitle("zmieniacz"), "zmieniacz");
}

TEST(IoErrorMessages, FollowTheRunTimeTable) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {103, "I/O error 103"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(window::ioErrorMessage(code), message);
    }
}

TEST(ProgramDirectory, KeepsTheFinalSeparator) {
    EXPECT_EQ(switching::directoryOf("/opt/host/zmieniacz"), "/opt/host/");
    EXPECT_EQ(switching::directoryOf("/zmieniacz"), "/");
    EXPECT_EQ(switching::fileNameOf("/opt/host/zmieniacz"), "zmieniacz");
}

}  // namespace
