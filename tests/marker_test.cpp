#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

#include <string>

#include "platform/files/files.h"
#include "switching/marker.h"
#include "tests/support/host_folder.h"
#include "tests/support/test_file_system.h"

namespace {

using namespace std::string_literals;

// One row of the table. For a truncated row, value holds only the part that is kept, the first
// kCap bytes of the line.
struct MarkerCase {
    const char* name;
    // A std::string rather than a C string, so that a row can hold NUL bytes: "zi\0ma"s has five
    // bytes, where a plain literal would stop after "zi". In new rows, the character after an
    // escape such as \x1a must not be a hex digit, because the escape would swallow it.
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
// The rows need this limit to be even and smaller than kBuffer - 1. With an odd one, the two
// halves and the "y" of CrsAcrossLimit would add up to exactly the limit and nothing would be cut;
// with a larger one, kBuffer - kCap - 1 would wrap around to a huge length.
constexpr std::size_t kCap = switching::kMaxMarkerValueBytes;

// The parentheses matter: braces would select the constructor that takes a list of characters.
std::string run(std::size_t length, char byte = 'x') {
    return std::string(length, byte);
}

// How the edge rows add up: kBuffer - kCap - 1 filler bytes, one line feed and kCap bytes of 'y'
// make exactly kBuffer, so whatever follows arrives in the next read. There a "z" makes the line
// too long, while CR LF or Ctrl+Z adds no text and leaves it whole. In
// BlankLineLongerThanLimitThenText the "x" comes after kCap + 1 spaces, so the line does hold text
// and beats "zima", although the part kept is only spaces.
const MarkerCase kMarkerCases[] = {
    {"PlainWord", "lato", "lato"},
    {"TrailingCrLfAddsNoLine", "lato\r\n", "lato"},
    {"TrailingLfAddsNoLine", "lato\n", "lato"},
    {"LastLineWins", "wiosna\r\nzima", "zima"},
    // Blank lines (empty, or only spaces and tabs) after the value are skipped.
    {"EmptyLastLineSkipped", "zima\r\n\r\n", "zima"},
    {"BlankLinesSkipped", "zima\r\n\r\n  \r\n\t \t\r\n \n\n", "zima"},
    {"BlankLastLineWithoutLineEnd", "zima\r\n \t", "zima"},
    {"LastLineWithTextWins", "wiosna\r\n\r\nzima\r\n \r\n", "zima"},
    {"OnlyBlankLines", " \r\n\t\r\n\r\n", ""},
    {"OnlySpaces", "   ", ""},
    {"BlanksAroundTextKept", " \tzima \r\n\r\n", " \tzima "},
    {"ByteOrderMarkThenBlankLines", "\xef\xbb\xbf\r\n \r\n", ""},
    {"OnlyLoneCrsIsBlank", "zima\n\r\r", "zima"},
    {"OtherControlBytesAreText", "zima\n\v\f", "\v\f"},
    {"BlankLineLongerThanLimit", "zima\n" + run(3 * kBuffer, ' ') + "\n", "zima"},
    {"BlankLineLongerThanLimitThenText", "zima\n" + run(kCap + 1, ' ') + "x", run(kCap, ' '), true},
    {"BlankLinesAcrossBuffer", "zima\n" + run(kBuffer - 3, '\t') + "\n \n", "zima"},
    {"BlankBeforeCtrlZInsideLine", "zima\n \x1alato\n", "zima"},
    {"BlankThenCtrlZAtLineStart", "zima\n \n\x1alato", "zima"},
    {"EmptyFile", "", ""},
    {"LeadingBlankKept", " zima", " zima"},
    {"CaseKept", "ZIMA", "ZIMA"},
    {"LoneCrDropped", "zi\rma", "zima"},
    {"CrBeforeCrLfDropped", "zima\r\r\n", "zima"},
    {"TrailingLoneCrIsABlankLine", "zima\n\r", "zima"},
    {"CtrlZInsideLineEndsItsText", "zima\x1axyz\r\nlato", "lato"},
    {"CtrlZInsideLastLine", "lato\r\nzima\x1axyz", "zima"},
    {"CtrlZAtLineStartEndsFile", "zima\r\n\x1alato", "zima"},
    {"CtrlZAtLineStartHidesLaterLines", "zima\r\n\x1alato\r\nwiosna\r\n", "zima"},
    {"CtrlZAtFileStart", "\x1azima", ""},
    {"OnlyCtrlZ", "\x1a", ""},
    {"CtrlZAfterLoneCrIsInsideLine", "zima\n\r\x1alato", "zima"},
    {"ByteOrderMarkSkipped", "\xef\xbb\xbfzima\r\n", "zima"},
    {"ByteOrderMarkAloneIsAnEmptyFile", "\xef\xbb\xbf", ""},
    {"ByteOrderMarkOnlyAtFileStart", "\xef\xbb\xbf\xef\xbb\xbfzima", "\xef\xbb\xbfzima"},
    {"ByteOrderMarkOnALaterLineKept", "lato\r\n\xef\xbb\xbfzima", "\xef\xbb\xbfzima"},
    {"ByteOrderMarkBeforeCtrlZ", "\xef\xbb\xbf\x1azima", ""},
    {"StartOfAMarkIsText", "\xef\xbbzima", "\xef\xbbzima"},
    {"FileEndingInsideAMark", "\xef\xbb", "\xef\xbb"},
    {"StartOfAMarkThenLineEnd", "\xef\nzima", "zima"},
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
    {"OnlyCrsOverLimit", "lato\n" + run(2 * kCap, '\r'), "lato"},
    {"LongLineThenValue", run(kCap + 1) + "\r\nzima", "zima"},
    {"LongLineBetweenShortOnes", "lato\n" + run(kCap + 1) + "\n", run(kCap), true},
    {"LongLineThenBlankLine", run(kCap + 1) + "\n\r", run(kCap), true},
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

// Holds no state of its own; it is the test fixture, not the result type switching::MarkerValue.
class MarkerValue : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerValue, ReadFromRealFile) {
    testing_host::HostFolder host;
    host.addFile("marker", GetParam().bytes);
    // Joined without a separator, so programDirectory() has to end with one.
    const std::string path = host.programDirectory() + "marker";
    const switching::MarkerValue read = switching::readMarker(platform::systemFileSystem(), path);
    EXPECT_EQ(read.text, GetParam().value);
    // The text alone cannot tell a whole line from a cut one: LastLineAtLimit and
    // LastLineOneOverLimit both expect kCap bytes of 'x' and differ only in this flag.
    EXPECT_EQ(read.truncated, GetParam().truncated);
}

// However the bytes are split into chunks, the value is the same.
TEST_P(MarkerValue, FedInChunksOfAnySize) {
    const std::string& bytes = GetParam().bytes;
    // Size 1 splits every CR LF and byte-order mark, 2 cuts a leading mark after its second byte,
    // and 3 delivers it whole.
    for (const std::size_t chunk : {1u, 2u, 3u, 5u, 64u}) {
        // A new parser for each size, since it carries the line in progress from one feed to the
        // next.
        switching::MarkerParser parser;
        // substr shortens the last chunk: at size 5, "lato\r\n" arrives as "lato\r" and then "\n".
        // An empty file never reaches feed, so a parser that was given nothing must already report
        // an empty value.
        for (std::size_t at = 0; at < bytes.size() && !parser.ended(); at += chunk) {
            parser.feed(std::string_view(bytes).substr(at, chunk));
        }
        // No call marks the end of the input, so a last line without a line end, as in
        // "wiosna\r\nzima", has to count already.
        EXPECT_EQ(parser.value(), GetParam().value) << "chunk size " << chunk;
        EXPECT_EQ(parser.truncated(), GetParam().truncated) << "chunk size " << chunk;
    }
}

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Marker, MarkerValue, testing::ValuesIn(kMarkerCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct MarkerFailure {
    const char* name;
    switching::SystemCode code;
};

TEST(MarkerFailures, CarryTheOperationThePathAndTheSystemsCode) {
    testing_host::HostFolder host;
    const std::string dir = host.programDirectory();
    std::filesystem::create_directory(host.root() / "a directory");
    host.addFile("a file");
    ASSERT_EQ(::mkfifo((dir + "a pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", host.root() / "a link to a device");
    std::filesystem::create_symlink(host.root() / "a pipe", host.root() / "a link to a pipe");
    const switching::SystemCode notAFile =
        switching::ownCode(switching::FileCondition::NotARegularFile);
    // A pipe or a device used to block the read for good; with no time limit of its own, the
    // test's timeout would catch that.
    const MarkerFailure cases[] = {
        {"missing", testing_host::errnoCode(ENOENT)},
        {"a file/below a file", testing_host::errnoCode(ENOTDIR)},
        {"a directory", notAFile},
        {"a pipe", notAFile},
        {"a link to a device", notAFile},
        {"a link to a pipe", notAFile},
    };
    for (const auto& failure : cases) {
        try {
            switching::readMarker(platform::systemFileSystem(), dir + failure.name);
            ADD_FAILURE() << failure.name << " was read";
        } catch (const switching::FileError& error) {
            EXPECT_EQ(error.code(), failure.code) << failure.name;
            EXPECT_EQ(error.operation(), switching::FileOperation::ReadMarker) << failure.name;
            EXPECT_EQ(error.path(), dir + failure.name);
        }
    }
}

}  // namespace
