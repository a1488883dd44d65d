#include "switching/marker.h"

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

}  // namespace

std::string_view MarkerParser::value() const {
    // A file that ends inside what could still have been a byte-order mark: those bytes are
    // its only line.
    if (byteOrderMarkMatched_ != kNotAtFileStart) {
        return kByteOrderMark.substr(0, byteOrderMarkMatched_);
    }
    return {line_.data(), lineLength_};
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
        // Up to stop there is no Ctrl+Z, so every line that ends there is replaced by the next:
        // only the last one that ends and the text after it can be the value.
        const char* previousLineEnd = nullptr;
        const char* lastLineEnd = nullptr;
        for (const char* from = at; const char* lineEnd = find(from, stop, kLineFeed);
             from = lineEnd + 1) {
            previousLineEnd = lastLineEnd;
            lastLineEnd = lineEnd;
        }
        if (lastLineEnd != nullptr) {
            if (previousLineEnd != nullptr) {
                atLineStart_ = true;
                at = previousLineEnd + 1;
            }
            appendText(at, lastLineEnd);
            endLine();
            at = lastLineEnd + 1;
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

// Bytes of the current line, a LF or a CR included, start it: until then the line before stays
// the value.
void MarkerParser::startLineIfNeeded() {
    if (atLineStart_) {
        lineLength_ = 0;
        truncated_ = false;
        atLineStart_ = false;
    }
}

void MarkerParser::endLine() {
    startLineIfNeeded();
    atLineStart_ = true;
    skippingToLineEnd_ = false;
}

// Keeps the text of [begin, end), which holds no line end or Ctrl+Z, CR dropped, up to the limit.
void MarkerParser::appendText(const char* begin, const char* end) {
    if (begin == end) {
        return;
    }
    startLineIfNeeded();
    for (const char* at = begin; at != end && !truncated_; ++at) {
        if (*at == kCarriageReturn) {
            continue;
        }
        if (lineLength_ == line_.size()) {
            truncated_ = true;
        } else {
            line_[lineLength_++] = *at;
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
    const std::string shown = shortenedText(text, kShownValueCharacters);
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
        Path path = folder;
        path += kSeparator;
        marker = readMarker(files, path + asciiPath(kMarkerFile));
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
    reading.season = seasonOfKey(marker.text, files.namesIgnoreCase());
    reading.kind =
        reading.season != nullptr ? MarkerReading::Kind::Season : MarkerReading::Kind::OtherValue;
    return reading;
}

}  // namespace switching
