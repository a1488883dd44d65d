#include "switching/marker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "switching/season_name.h"

namespace switching {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1a';
// What several Windows editors write at the start of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* find(const char* begin, const char* end, char byte) {
    return static_cast<const char*>(
        std::memchr(begin, byte, static_cast<std::size_t>(end - begin)));
}

// Spaces and tabs are no text of a line; a CR is no byte of its text at all.
bool isBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

bool holdsText(const char* begin, const char* end) {
    return std::find_if(begin, end,
                        [](char byte) { return byte != kCarriageReturn && !isBlank(byte); }) != end;
}

}  // namespace

std::string_view MarkerParser::value() const {
    // A file that ends inside what could still have been a byte-order mark: those bytes are
    // its only line.
    if (byteOrderMarkMatched_ != kNotAtFileStart) {
        return kByteOrderMark.substr(0, byteOrderMarkMatched_);
    }
    const Line& line = line_.hasText ? line_ : value_;
    return {line.text.data(), line.length};
}

bool MarkerParser::truncated() const {
    return byteOrderMarkMatched_ == kNotAtFileStart && (line_.hasText ? line_ : value_).truncated;
}

void MarkerParser::feed(std::string_view chunk) {
    if (byteOrderMarkMatched_ != kNotAtFileStart) {
        chunk = skipByteOrderMark(chunk);
    }
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at != end && !ended_) {
        if (skippingToLineEnd_) {
            const char* lineEnd = find(at, end, kLineFeed);
            if (lineEnd == nullptr) {
                return;
            }
            endLine();
            at = lineEnd + 1;
            continue;
        }
        const char* endOfFile = find(at, end, kEndOfFile);
        const char* stop = endOfFile == nullptr ? end : endOfFile;
        // Up to stop there is no Ctrl+Z. The first line end finishes the current line; of the
        // lines after it that end before stop, only the last one holding text can be the value.
        if (const char* firstEnd = find(at, stop, kLineFeed)) {
            appendText(at, firstEnd);
            endLine();
            const char* valueBegin = nullptr;
            const char* valueEnd = nullptr;
            at = firstEnd + 1;
            for (const char* lineEnd; (lineEnd = find(at, stop, kLineFeed)) != nullptr;
                 at = lineEnd + 1) {
                if (holdsText(at, lineEnd)) {
                    valueBegin = at;
                    valueEnd = lineEnd;
                }
            }
            if (valueBegin != nullptr) {
                appendText(valueBegin, valueEnd);
                endLine();
            }
        }
        appendText(at, stop);
        if (endOfFile != nullptr) {
            ended_ = atLineStart_;
            skippingToLineEnd_ = true;
            at = endOfFile + 1;
        } else {
            at = end;
        }
    }
}

std::string_view MarkerParser::skipByteOrderMark(std::string_view chunk) {
    while (!chunk.empty() && byteOrderMarkMatched_ < kByteOrderMark.size() &&
           chunk.front() == kByteOrderMark[byteOrderMarkMatched_]) {
        ++byteOrderMarkMatched_;
        chunk.remove_prefix(1);
    }
    if (byteOrderMarkMatched_ == kByteOrderMark.size()) {
        byteOrderMarkMatched_ = kNotAtFileStart;
    } else if (!chunk.empty()) {
        // Not a mark after all: the bytes taken are text, and hold no line end.
        const std::string_view taken = kByteOrderMark.substr(0, byteOrderMarkMatched_);
        byteOrderMarkMatched_ = kNotAtFileStart;
        appendText(taken.data(), taken.data() + taken.size());
    }
    return chunk;
}

// A line that held text becomes the value; a blank one leaves the value as it was.
void MarkerParser::endLine() {
    if (line_.hasText) {
        std::memcpy(value_.text.data(), line_.text.data(), line_.length);
        value_.length = line_.length;
        value_.truncated = line_.truncated;
        value_.hasText = true;
    }
    line_.length = 0;
    line_.truncated = false;
    line_.hasText = false;
    atLineStart_ = true;
    skippingToLineEnd_ = false;
}

// Keeps the text of [begin, end), which holds no line end or Ctrl+Z, CR dropped, up to the limit.
// Beyond the limit it only looks on for text, since a line of blanks of any length is blank.
void MarkerParser::appendText(const char* begin, const char* end) {
    if (begin == end) {
        return;
    }
    atLineStart_ = false;
    for (const char* at = begin; at != end; ++at) {
        const char c = *at;
        if (c == kCarriageReturn) {
            continue;
        }
        line_.hasText = line_.hasText || !isBlank(c);
        if (line_.length < line_.text.size()) {
            line_.text[line_.length++] = c;
            continue;
        }
        line_.truncated = true;
        if (line_.hasText) {
            return;
        }
    }
}

MarkerValue readMarker(FileSystem& files, const Path& path) {
    const auto file = files.openForReading(path);
    MarkerParser parser;
    std::array<char, 64 * 1024> buffer;
    while (!parser.ended()) {
        const std::size_t got = file->read(buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        parser.feed({buffer.data(), got});
    }
    return parser.result();
}

bool isUsableMarkerValue(FileSystem& files, const MarkerValue& marker) {
    // An over-long value is refused before it is converted or tried as a name.
    if (marker.truncated || !isUsableSeasonName(std::string_view(marker.text))) {
        return false;
    }
    const Path name = files.fromMarkerBytes(marker.text);
    return isUsableSeasonName(std::basic_string_view<PathChar>(name));
}

std::string shownValue(FileSystem& files, const MarkerValue& marker) {
    const std::string text = files.toUtf8(files.fromMarkerBytes(printableValue(marker.text)));
    // Cut first, so that the limit counts the bytes escaped as one character each.
    const std::string shown = escapedText(shortenedText(text, kShownValueCharacters));
    return marker.truncated && !shown.ends_with("…") ? shown + "…" : shown;
}

Path markerPathIn(const Path& name) {
    Path path = name;
    path += kSeparator;
    path += asciiPath(kMarkerFile);
    return path;
}

MarkerReading readSetMarker(FileSystem& files, const Path& folder) {
    MarkerReading reading;
    MarkerValue marker;
    try {
        marker = readMarker(files, markerPathIn(folder));
    } catch (const FileError& error) {
        reading.kind = isNotFound(error.code()) ? MarkerReading::Kind::Missing
                                                : MarkerReading::Kind::Unreadable;
        if (reading.kind == MarkerReading::Kind::Unreadable) {
            reading.error = error;
        }
        return reading;
    }
    reading.value = shownValue(files, marker);
    if (!isUsableMarkerValue(files, marker)) {
        reading.kind = MarkerReading::Kind::Unusable;
        return reading;
    }
    reading.season = seasonOfKey(marker.text);
    reading.kind =
        reading.season != nullptr ? MarkerReading::Kind::Season : MarkerReading::Kind::OtherValue;
    return reading;
}

}  // namespace switching
