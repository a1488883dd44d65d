#include "switching/marker.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace switching {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1a';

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
        line_.clear();
        atLineStart_ = false;
    }
}

void MarkerParser::appendText(std::string_view text) {
    while (!text.empty()) {
        const auto cr = text.find(kCarriageReturn);
        line_.append(text.substr(0, cr));
        if (cr == std::string_view::npos) {
            return;
        }
        text.remove_prefix(cr + 1);
    }
}

void MarkerParser::feed(std::string_view chunk) {
    if (ended_ || chunk.empty()) {
        return;
    }
    // Ctrl+Z is rare; without it, only the text of the chunk's last line matters, since every
    // earlier line is replaced by a later one. That keeps long files at memchr speed.
    if (std::memchr(chunk.data(), kEndOfFile, chunk.size()) != nullptr) {
        feedBytewise(chunk);
        return;
    }
    const char* begin = chunk.data();
    const char* end = begin + chunk.size();
    const auto [previousLineEnd, lastLineEnd] = findLastLineEnds(begin, end);
    if (lastLineEnd == nullptr) {
        startLineIfNeeded();
        if (!skippingToLineEnd_) {
            appendText(chunk);
        }
        return;
    }
    if (previousLineEnd != nullptr) {
        line_.clear();
        appendText(
            {previousLineEnd + 1, static_cast<std::size_t>(lastLineEnd - previousLineEnd - 1)});
    } else {
        startLineIfNeeded();
        if (!skippingToLineEnd_) {
            appendText({begin, static_cast<std::size_t>(lastLineEnd - begin)});
        }
    }
    skippingToLineEnd_ = false;
    atLineStart_ = true;
    if (lastLineEnd + 1 != end) {
        startLineIfNeeded();
        appendText({lastLineEnd + 1, static_cast<std::size_t>(end - lastLineEnd - 1)});
    }
}

void MarkerParser::feedBytewise(std::string_view chunk) {
    for (const char byte : chunk) {
        if (atLineStart_ && byte == kEndOfFile) {
            ended_ = true;
            return;
        }
        startLineIfNeeded();
        if (byte == kLineFeed) {
            atLineStart_ = true;
            skippingToLineEnd_ = false;
        } else if (skippingToLineEnd_ || byte == kCarriageReturn) {
            continue;
        } else if (byte == kEndOfFile) {
            skippingToLineEnd_ = true;
        } else {
            line_.push_back(byte);
        }
    }
}

std::string readMarker(platform::FileSystem& files, const platform::Path& path) {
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
    // Moved out: the value can be as long as the file.
    return std::move(parser).value();
}

}  // namespace switching
