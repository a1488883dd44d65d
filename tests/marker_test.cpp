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
    bool truncated = false;  // the last line's text was longer than the value kept
};

// Test logs name the case rather than dump its bytes.
void PrintTo(const MarkerCase& markerCase, std::ostream* out) {
    *out << markerCase.name;
}

// The reader's buffer is 64 KiB; these sizes put a line end right at its edge.
constexpr std::size_t kBuffer = 64 * 1024;
constexpr std::size_t kCap = switching::kMaxMarkerValueBytes;

std::string run(std::size_t length, char byte = 'x') {
    return std::string(length, byte);
}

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
    {"CtrlZAtLineStartHidesLaterLines", "zima\r\n\x1alato\r\nwiosna\r\n", "zima"},
    {"CtrlZAtFileStart", "\x1azima", ""},
    {"OnlyCtrlZ", "\x1a", ""},
    {"CtrlZAfterLoneCrIsInsideLine", "zima\n\r\x1alato", ""},
    {"ByteOrderMarkKept", "\xef\xbb\xbfzima\r\n", "\xef\xbb\xbfzima"},
    {"NulBytesKept", "zi\0ma"s, "zi\0ma"s},
    {"LineLongerThanBuffer", run(3 * kBuffer + 5) + "\nzima", "zima"},
    {"LastLineLongerThanBuffer", "zima\n" + run(3 * kBuffer + 5, 'y'), run(kCap, 'y'), true},
    // The limit: a line of exactly kCap bytes of text is whole, one more byte and it is not.
    {"LastLineAtLimit", "zima\n" + run(kCap), run(kCap)},
    {"LastLineOneOverLimit", "zima\n" + run(kCap + 1), run(kCap), true},
    {"LineAtLimitWithCrLf", run(kCap) + "\r\n", run(kCap)},
    {"CrAtLimitIsNoText", run(kCap - 1) + "\ry", run(kCap - 1) + "y"},
    {"CrsAtLimitThenText", run(kCap) + "\r\r\ry", run(kCap), true},
    {"CrsAtLimitThenLineEnd", run(kCap) + "\r\r\r\n", run(kCap)},
    {"CrsAcrossLimit", "lato\n" + run(kCap / 2) + "\r" + run(kCap / 2) + "\r\r" + run(1, 'y'),
     run(kCap / 2) + run(kCap / 2), true},
    {"OnlyCrsOverLimit", "lato\n" + run(2 * kCap, '\r'), ""},
    {"LongLineThenValue", run(kCap + 1) + "\r\nzima", "zima"},
    {"LongLineBetweenShortOnes", "lato\n" + run(kCap + 1) + "\n", run(kCap), true},
    {"LongLineThenEmptyLine", run(kCap + 1) + "\n\r", ""},
    {"LongLineThenCtrlZAtLineStart", run(kCap + 1) + "\n\x1alato\nzima", run(kCap), true},
    // A Ctrl+Z ends the text: at the limit the line is whole, beyond it the line stays long and
    // only its line end counts.
    {"CtrlZAtLimit", "lato\n" + run(kCap) + "\x1ayyy", run(kCap)},
    {"CtrlZBeyondLimit", "lato\n" + run(kCap + 5) + "\x1ayyy", run(kCap), true},
    {"CtrlZBeyondLimitThenValue", run(kCap + 5) + "\x1a\nzima", "zima"},
    {"CtrlZBeyondLimitThenCtrlZAtLineStart", run(kCap + 5) + "\x1ay\n\x1alato\nzima", run(kCap),
     true},
    // The limit reached in one read of the 64 KiB buffer and crossed in the next.
    {"LimitCrossedAcrossBuffer", run(kBuffer - kCap / 2 - 1) + "\n" + run(kCap + 1, 'y'),
     run(kCap, 'y'), true},
    {"LimitReachedAtBufferEnd", run(kBuffer - kCap - 1) + "\n" + run(kCap, 'y'), run(kCap, 'y')},
    {"LimitReachedAtBufferEndThenByte", run(kBuffer - kCap - 1) + "\n" + run(kCap, 'y') + "z",
     run(kCap, 'y'), true},
    {"LimitReachedAtBufferEndThenCrLf", run(kBuffer - kCap - 1) + "\n" + run(kCap, 'y') + "\r\n",
     run(kCap, 'y')},
    {"LimitReachedAtBufferEndThenCrAndByte",
     run(kBuffer - kCap - 1) + "\n" + run(kCap, 'y') + "\rz", run(kCap, 'y'), true},
    {"LimitReachedAtBufferEndThenCtrlZ", run(kBuffer - kCap - 1) + "\n" + run(kCap, 'y') + "\x1az",
     run(kCap, 'y')},
    {"CrLfSplitAcrossBuffer", std::string(kBuffer - 1, 'a') + "\r\nlato", "lato"},
    {"CrLfSplitAcrossBufferAtEnd", std::string(kBuffer - 5, 'a') + "\nlato\r\n", "lato"},
    {"CtrlZRightAfterBuffer", std::string(kBuffer - 1, 'a') + "\n\x1alato", run(kCap, 'a'), true},
    {"CtrlZSkipsAcrossBuffer", "lato\nzi\x1a" + std::string(2 * kBuffer, 'q') + "\nma", "ma"},
};

class MarkerValue : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerValue, ReadFromRealFile) {
    testing_host::HostFolder host;
    host.addFile("marker", GetParam().bytes);
    const std::string path = host.programDirectory() + "marker";
    const switching::MarkerValue read = switching::readMarker(platform::systemFileSystem(), path);
    EXPECT_EQ(read.text, GetParam().value);
    EXPECT_EQ(read.truncated, GetParam().truncated);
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
        EXPECT_EQ(parser.truncated(), GetParam().truncated) << "chunk size " << chunk;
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
