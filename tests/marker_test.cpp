#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "switching/marker.h"
#include "tests/support/host_folder.h"

namespace {

using namespace std::string_literals;

struct MarkerCase {
    const char* name;
    std::string bytes;
    std::string value;
};

// The readers's buffer is 64 KiB; these sizes put a line end right at its edge.
constexpr std::size_t kBuffer = 64 * 1024;

const MarkerCase kMarkerCases[] = {
    {"PlainWord", "lato", "lato"},
    {"TrailingCrLfAddsNoLine", "lato\r\n", "lato"},
    {"TrailingLfAddsNoLine", "lato\n", "lato"},
    {"LastLineWins", "wiosna\r\nzima", "zima"},
    {"EmptyLastLine", "zima\r\n\r\n", ""},
    {"EmptyFile", "", ""},
    {"LeadingBlankKept", " zima", " zima"},
    {"CaseKept", "ZIMA", "ZIMA"},
    {"LoneCrDropped", "zi\rma", "zima"},
    {"CrBeforeCrLfDropped", "zima\r\r\n", "zima"},
    {"TrailingLoneCrIsAnEmptyLine", "zima\n\r", ""},
    {"CtrlZInsideLineEndsItsText", "zima\x1axyz\r\nlato", "lato"},
    {"CtrlZInsideLastLine", "lato\r\nzima\x1axyz", "zima"},
    {"CtrlZAtLineStartEndsFile", "zima\r\n\x1alato", "zima"},
    {"CtrlZAtFileStart", "\x1azima", ""},
    {"OnlyCtrlZ", "\x1a", ""},
    {"CtrlZAfterLoneCrIsInsideLine", "zima\n\r\x1alato", ""},
    {"ByteOrderMarkKept", "\xef\xbb\xbfzima\r\n", "\xef\xbb\xbfzima"},
    {"NulBytesKept", "zi\0ma"s, "zi\0ma"s},
    {"LineLongerThanBuffer", std::string(3 * kBuffer + 5, 'x') + "\nzima", "zima"},
    {"LastLineLongerThanBuffer", "zima\n" + std::string(3 * kBuffer + 5, 'y'),
     std::string(3 * kBuffer + 5, 'y')},
    {"CrLfSplitAcrossBuffer", std::string(kBuffer - 1, 'a') + "\r\nlato", "lato"},
    {"CrLfSplitAcrossBufferAtEnd", std::string(kBuffer - 5, 'a') + "\nlato\r\n", "lato"},
    {"CtrlZRightAfterBuffer", std::string(kBuffer - 1, 'a') + "\n\x1alato",
     std::string(kBuffer - 1, 'a')},
    {"CtrlZSkipsAcrossBuffer", "lato\nzi\x1a" + std::string(2 * kBuffer, 'q') + "\nma", "ma"},
};

class MarkerValue : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerValue, ReadFromRealFile) {
    testing_host::HostFolder host;
    host.addFile("marker", GetParam().bytes);
    const std::string path = host.programDirectory() + "marker";
    EXPECT_EQ(switching::readMarker(platform::systemFileSystem(), path), GetParam().value);
}

// However the bytes are split into chunks, the value is the same.
TEST_P(MarkerValue, FedInChunksOfAnySize) {
    const std::string& bytes = GetParam().bytes;
    for (const std::size_t chunk : {1u, 2u, 3u, 5u, 64u}) {
        switching::MarkerParser parser;
        for (std::size_t at = 0; at < bytes.size() && !parser.ended(); at += chunk) {
            parser.feed(std::string_view(bytes).substr(at, chunk));
        }
        EXPECT_EQ(parser.value(), GetParam().value) << "chunk size " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Marker, MarkerValue, testing::ValuesIn(kMarkerCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct MarkerFailure {
    const char* name;
    int code;
    const char* message;
};

TEST(MarkerFailures, CarryTheCodeAndMessageOfTheFailure) {
    testing_host::HostFolder host;
    std::filesystem::create_directory(host.root() / "a directory");
    host.addFile("a file");
    const MarkerFailure cases[] = {
        {"missing", 2, "File not found"},
        {"a directory", 5, "File access denied"},
        {"a file/below a file", 3, "Invalid filename"},
    };
    for (const auto& failure : cases) {
        try {
            switching::readMarker(platform::systemFileSystem(),
                                  host.programDirectory() + failure.name);
            ADD_FAILURE() << failure.name << " was read";
        } catch (const platform::IoError& error) {
            EXPECT_EQ(error.code(), failure.code) << failure.name;
            EXPECT_STREQ(error.what(), failure.message) << failure.name;
        }
    }
}

}  // namespace
