// The marker file "!dontremove.txt": its last line names the season of its set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "switching/file_system.h"
#include "switching/seasons.h"

namespace switching {

// The most text of a line the reader keeps. The value only ends one folder name, which no file
// system allows longer than 255 bytes or UTF-16 units; this leaves room for 255 characters in
// any 8-bit code page or UTF-8, plus margin.
inline constexpr std::size_t kMaxMarkerValueBytes = 1024;

struct MarkerValue {
    std::string text{};  // at most kMaxMarkerValueBytes bytes
    // The line's text was longer than kMaxMarkerValueBytes; text holds its beginning.
    bool truncated = false;

    bool operator==(const MarkerValue&) const = default;
};

// Splits marker bytes into lines, fed in chunks of any size, and keeps the last line that holds
// text. A UTF-8 byte-order mark at the start of the file is no text. LF or CR LF ends a line; any
// other CR is dropped; Ctrl+Z at the start of a line ends the file, inside a line it ends that
// line's text. A line whose text is empty or only spaces and tabs is blank: blank lines after the
// value (an Enter too many in an editor) are skipped. Of a line's text only the first
// kMaxMarkerValueBytes bytes are kept, so memory stays bounded for a line of any length.
class MarkerParser {
  public:
    void feed(std::string_view chunk);
    // True once a Ctrl+Z at the start of a line has ended the file.
    bool ended() const { return ended_; }
    std::string_view value() const;
    // Whether the value's line was longer than value().
    bool truncated() const;
    MarkerValue result() const { return {std::string(value()), truncated()}; }

  private:
    struct Line {
        std::array<char, kMaxMarkerValueBytes> text{};
        std::size_t length = 0;
        bool truncated = false;
        // Some byte of the text is neither a space nor a tab.
        bool hasText = false;
    };

    // Takes the bytes of a byte-order mark from the start of the file; returns what is left of
    // chunk once it is known whether the file starts with one.
    std::string_view skipByteOrderMark(std::string_view chunk);
    void appendText(const char* begin, const char* end);
    void endLine();

    // The line being read, and the last line that ended holding text.
    Line line_{};
    Line value_{};
    // No byte of the current line has been read, not even a CR.
    bool atLineStart_ = true;
    // After a Ctrl+Z inside the line: nothing up to the next line end can change the value.
    bool skippingToLineEnd_ = false;
    bool ended_ = false;
    // Bytes of the start of the file that match a byte-order mark so far; kNotAtFileStart once
    // the question is settled.
    std::size_t byteOrderMarkMatched_ = 0;
    static constexpr std::size_t kNotAtFileStart = SIZE_MAX;
};

// Reads the value of the marker file at path. Throws FileError.
MarkerValue readMarker(FileSystem& files, const Path& path);

// Whether the value can end a folder name, both as its bytes and as the name they become (see
// isUsableSeasonName); an over-long value never can.
bool isUsableMarkerValue(FileSystem& files, const MarkerValue& marker);

// How many characters of a marker value a message shows.
inline constexpr std::size_t kShownValueCharacters = 64;

// A marker value as messages show it, UTF-8: control bytes as "?", cut to kShownValueCharacters,
// bytes that are not valid UTF-8 as "\xB3".
std::string shownValue(FileSystem& files, const MarkerValue& marker);

// What a set's marker says.
struct MarkerReading {
    enum class Kind {
        Season,      // a season key (season), value as written
        OtherValue,  // a usable value that is no season key
        Unusable,    // a value no folder name may end with
        Missing,     // no marker file
        Unreadable,  // error says why
    };
    Kind kind = Kind::Missing;
    std::string value{};               // Season, OtherValue, Unusable: as messages show it
    const Season* season = nullptr;    // Season
    std::optional<FileError> error{};  // Unreadable
};

// Reads the marker of the set in folder (a full path, without a final separator). The value names
// a season in any letter case (see seasonOfKey).
MarkerReading readSetMarker(FileSystem& files, const Path& folder);

// The marker's path inside a set folder named name: "name/!dontremove.txt".
Path markerPathIn(const Path& name);

}  // namespace switching
