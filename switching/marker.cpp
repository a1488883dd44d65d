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
// Ctrl+Z bytes closer than this are fed byte by byte.
constexpr std::size_t kShortRun = 64;

struct LastLineEnds {
    const char* previous = nullptr;
    const char* last = nullptr;
};

// The last two line ends of [begin, end), found forward with memchr, which is vectorised where a
// backward byte loop is not.
LastLineEnds scanForward(const char* begin, const char* end) {
    LastLineEnds found;
    for (const char* at = begin; at != end;) {
        const auto* hit = static_cast<const char*>(
            std::memchr(at, kLineFeed, static_cast<std::size_t>(end - at)));
        if (hit == nullptr) {
            break;
        }
        found.previous = found.last;
        found.last = hit;
        at = hit + 1;
    }
    return found;
}

// The same, searched from the end in windows that double in size: a chunk of short lines costs
// only its tail, a long line still one pass.
LastLineEnds findLastLineEnds(const char* begin, const char* end) {
    LastLineEnds found;
    std::size_t window = 256;
    for (const char* windowEnd = end; windowEnd != begin; window *= 2) {
        const char* windowBegin =
            windowEnd - std::min(window, static_cast<std::size_t>(windowEnd - begin));
        const LastLineEnds inWindow = scanForward(windowBegin, windowEnd);
        if (found.last == nullptr) {
            found = inWindow;
        } else if (inWindow.last != nullptr) {
            found.previous = inWindow.last;
        }
        if (found.previous != nullptr) {
            return found;
        }
        windowEnd = windowBegin;
    }
    return found;
}

}  // namespace

void MarkerParser::startLineIfNeeded() {
    if (atLineStart_) {
        lineLength_ = 0;
        truncated_ = false;
        atLineStart_ = false;
    }
}

void MarkerParser::keep(std::string_view text) {
    std::copy(text.begin(), text.end(), line_.begin() + static_cast<std::ptrdiff_t>(lineLength_));
    lineLength_ += text.size();
}

void MarkerParser::endLine() {
    atLineStart_ = true;
    skippingToLineEnd_ = false;
}

// Appends text, CR dropped, to the current line until the limit. Past it only one more byte of
// text is looked for, to know the line is longer; its other bytes are left to the line-end scan.
void MarkerParser::appendText(std::string_view text) {
    for (;;) {
        // A run of CR is skipped at once: a line of nothing else never reaches the limit.
        const auto textStart = text.find_first_not_of(kCarriageReturn);
        if (textStart == std::string_view::npos) {
            return;
        }
        text.remove_prefix(textStart);
        const std::size_t room = kMaxMarkerValueBytes - lineLength_;
        const std::string_view window = text.substr(0, room + 1);
        const auto cr = window.find(kCarriageReturn);
        const std::string_view segment = window.substr(0, cr);
        if (segment.size() > room) {
            keep(segment.substr(0, room));
            truncated_ = true;
            skippingToLineEnd_ = true;
            return;
        }
        keep(segment);
        if (cr == std::string_view::npos) {
            return;
        }
        text.remove_prefix(cr + 1);
    }
}

std::string_view MarkerParser::value() const {
    // A file that ends inside what could still have been a byte-order mark: those bytes are
    // its only line.
    if (byteOrderMarkMatched_ != kNotAtFileStart) {
        return kByteOrderMark.substr(0, byteOrderMarkMatched_);
    }
    return {line_.data(), lineLength_};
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
        // Not a mark after all: the bytes taken are text.
        const std::string_view taken = kByteOrderMark.substr(0, byteOrderMarkMatched_);
        byteOrderMarkMatched_ = kNotAtFileStart;
        feed(taken);
    }
    return chunk;
}

void MarkerParser::feed(std::string_view chunk) {
    if (byteOrderMarkMatched_ != kNotAtFileStart) {
        chunk = skipByteOrderMark(chunk);
    }
    while (!ended_ && !chunk.empty()) {
        if (skippingToLineEnd_) {
            const auto* lineEnd =
                static_cast<const char*>(std::memchr(chunk.data(), kLineFeed, chunk.size()));
            if (lineEnd == nullptr) {
                return;
            }
            endLine();
            chunk.remove_prefix(static_cast<std::size_t>(lineEnd - chunk.data()) + 1);
            continue;
        }
        // Ctrl+Z is rare; the bytes before the first one hold none, so only the text of their
        // last line matters, since every earlier line is replaced by a later one. That keeps long
        // files at memchr speed.
        const auto* endOfFile =
            static_cast<const char*>(std::memchr(chunk.data(), kEndOfFile, chunk.size()));
        if (endOfFile == nullptr) {
            feedWithoutEndOfFile(chunk);
            return;
        }
        const auto before = static_cast<std::size_t>(endOfFile - chunk.data());
        if (before < kShortRun) {
            chunk.remove_prefix(feedBytewise(chunk));
            continue;
        }
        feedWithoutEndOfFile(chunk.substr(0, before));
        if (atLineStart_) {
            ended_ = true;
            return;
        }
        skippingToLineEnd_ = true;
        chunk.remove_prefix(before + 1);
    }
}

// Bytes without Ctrl+Z, fed while the current line's text still counts.
void MarkerParser::feedWithoutEndOfFile(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [previousLineEnd, lastLineEnd] = findLastLineEnds(begin, end);
    if (lastLineEnd == nullptr) {
        startLineIfNeeded();
        appendText(text);
        return;
    }
    if (previousLineEnd != nullptr) {
        atLineStart_ = true;
        startLineIfNeeded();
        appendText(
            {previousLineEnd + 1, static_cast<std::size_t>(lastLineEnd - previousLineEnd - 1)});
    } else {
        startLineIfNeeded();
        appendText({begin, static_cast<std::size_t>(lastLineEnd - begin)});
    }
    endLine();
    if (lastLineEnd + 1 != end) {
        startLineIfNeeded();
        appendText({lastLineEnd + 1, static_cast<std::size_t>(end - lastLineEnd - 1)});
    }
}

// Where Ctrl+Z bytes lie close together, a byte loop costs less than the searches between them.
// Goes on until kShortRun bytes pass without one; returns how many bytes it took.
std::size_t MarkerParser::feedBytewise(std::string_view chunk) {
    // The state in locals: a byte stored into line_ could alias the members.
    bool atLineStart = atLineStart_;
    bool skipping = skippingToLineEnd_;
    std::size_t length = lineLength_;
    std::size_t sinceEndOfFile = 0;
    std::size_t at = 0;
    for (; at < chunk.size() && sinceEndOfFile < kShortRun; ++at) {
        const char byte = chunk[at];
        if (byte == kEndOfFile) {
            if (atLineStart) {
                ended_ = true;
                ++at;
                break;
            }
            skipping = true;
            sinceEndOfFile = 0;
            continue;
        }
        ++sinceEndOfFile;
        if (atLineStart) {
            length = 0;
            truncated_ = false;
            atLineStart = false;
        }
        if (byte == kLineFeed) {
            atLineStart = true;
            skipping = false;
        } else if (skipping || byte == kCarriageReturn) {
            continue;
        } else if (length == line_.size()) {
            truncated_ = true;
            skipping = true;
        } else {
            line_[length++] = byte;
        }
    }
    atLineStart_ = atLineStart;
    skippingToLineEnd_ = skipping;
    lineLength_ = length;
    return at;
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

bool isNotFound(const std::error_code& code) {
    if (code.category() == win32Category()) {
        // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
        return code.value() == 2 || code.value() == 3;
    }
    return code == std::errc::no_such_file_or_directory;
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
