#include "platform/ui/ui.h"

#include <algorithm>
#include <vector>

#include "switching/season_name.h"

namespace platform {

namespace {

// The end of the UTF-8 character that starts at `at`.
std::size_t characterEnd(std::string_view text, std::size_t at) {
    std::size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
        ++next;
    }
    return next;
}

// The start of the UTF-8 character that ends at `end`.
std::size_t characterStart(std::string_view text, std::size_t end) {
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

constexpr std::string_view kEllipsis = "…";

// A word too wide for maxWidth with its middle left out for "…", between UTF-8 characters, so
// that both its ends show: a path's first folders and its last name.
std::string shortenedInTheMiddle(std::string_view word, int maxWidth,
                                 const std::function<int(std::string_view)>& width) {
    std::size_t head = 0, tail = word.size();
    for (bool atHead = true; head < tail; atHead = !atHead) {
        const std::size_t nextHead = atHead ? characterEnd(word, head) : head;
        const std::size_t nextTail = atHead ? tail : characterStart(word, tail);
        if (width(std::string(word.substr(0, nextHead)) + std::string(kEllipsis) +
                  std::string(word.substr(nextTail))) > maxWidth) {
            break;
        }
        head = nextHead;
        tail = nextTail;
    }
    return std::string(word.substr(0, head)) + std::string(kEllipsis) +
           std::string(word.substr(tail));
}

// Whether a line may break at the space at `at`: not inside a name, whose only spaces are those
// before a collision number ("textures_lato (2)") and inside a placeholder ("textures_<pora
// roku>").
bool breaksAt(std::string_view line, std::size_t at) {
    const std::string_view before = line.substr(0, at);
    if (std::count(before.begin(), before.end(), '<') >
        std::count(before.begin(), before.end(), '>')) {
        return false;
    }
    const std::string_view after = line.substr(at + 1);
    std::size_t digits = 1;
    while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') {
        ++digits;
    }
    const bool collisionNumber =
        after.starts_with('(') && digits > 1 && digits < after.size() && after[digits] == ')';
    return !collisionNumber;
}

// The end of the word that starts at `from`: the next space the line may break at, or lineEnd.
std::size_t wordEndOf(std::string_view text, std::size_t lineStart, std::size_t from,
                      std::size_t lineEnd) {
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    for (std::size_t at = line.find(' ', from - lineStart); at != std::string_view::npos;
         at = line.find(' ', at + 1)) {
        if (breaksAt(line, at)) {
            return lineStart + at;
        }
    }
    return lineEnd;
}

}  // namespace

std::string wrappedAtSpaces(std::string_view text, int maxWidth,
                            const std::function<int(std::string_view)>& width, bool shortenWide) {
    std::string result;
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        std::string line;
        bool lineEmpty = true;
        std::size_t wordStart = lineStart;
        for (;;) {
            const std::size_t wordEnd = wordEndOf(text, lineStart, wordStart, lineEnd);
            const std::string_view word = text.substr(wordStart, wordEnd - wordStart);
            const std::string piece = shortenWide && width(word) > maxWidth
                                          ? shortenedInTheMiddle(word, maxWidth, width)
                                          : std::string(word);
            std::string candidate = lineEmpty ? piece : line + ' ' + piece;
            if (!lineEmpty && width(candidate) > maxWidth) {
                result += line + '\n';
                candidate = piece;
            }
            line = std::move(candidate);
            lineEmpty = false;
            if (wordEnd >= lineEnd) {
                break;
            }
            wordStart = wordEnd + 1;
        }
        result += line;
        if (lineEnd >= text.size()) {
            return result;
        }
        result += '\n';
        lineStart = lineEnd + 1;
    }
}

std::string boxText(std::string_view text, int maxWidth, int maxHeight, int lineHeight,
                    const std::function<int(std::string_view)>& width) {
    const std::string wrapped = wrappedAtSpaces(text, maxWidth, width, true);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = wrapped.find('\n', start);
        lines.push_back(std::string_view(wrapped).substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    const std::size_t room =
        std::max<std::size_t>(3, static_cast<std::size_t>(maxHeight / std::max(lineHeight, 1)));
    if (lines.size() <= room) {
        return wrapped;
    }
    // The first lines say what happened, the last what to do.
    const std::size_t kept = room - 1, first = (kept + 1) / 2;
    std::string shown;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (line < first || line >= lines.size() - (kept - first)) {
            shown += std::string(lines[line]) + '\n';
        } else if (line == first) {
            shown += std::string(kEllipsis) + '\n';
        }
    }
    shown.pop_back();
    return shown;
}

std::string_view fittingForm(std::string_view text,
                             const std::function<bool(std::string_view)>& fits) {
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view form = text.substr(0, end);
        if (end == std::string_view::npos || fits(form)) {
            return form;
        }
        text.remove_prefix(end + 1);
    }
}

std::string defaultApplicationTitle(std::string_view executableFileName) {
    std::string title(executableFileName.substr(0, executableFileName.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i) {
        title[i] = switching::foldedCase(title[i]);
    }
    return title;
}

void Application::reportFailure(std::string_view text) {
    showMessage(text, title(), MessageIcon::Error);
}

void Application::reportCurrentFailure() noexcept {
    try {
        reportFailure(words_.failureReport(std::current_exception()));
        return;
    } catch (...) {
        // The failure could not be put into words, or the box not shown: a plainer box.
    }
    try {
        reportFailure(words_.unknownFailure);
    } catch (...) {
        // No box can be shown at all; the program goes on.
    }
}

void Application::guard(const std::function<void()>& event) noexcept {
    try {
        event();
    } catch (...) {
        reportCurrentFailure();
    }
}

void Application::dispatch(FormEvents& events, std::size_t control) {
    guard([&] { events.onClick(control); });
}

void Application::dispatchActivated(FormEvents& events) {
    guard([&] { events.onActivated(); });
}

}  // namespace platform
