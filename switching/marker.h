// The marker file "!dontremove.txt": its last line names the season of its set.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace switching {

// Splits marker bytes into lines, fed in chunks of any size, and keeps only the line read most
// recently. LF or CR LF ends a line; any other CR is dropped; Ctrl+Z at the start of a line ends
// the file, inside a line it ends that line's text.
class MarkerParser {
  public:
    void feed(std::string_view chunk);
    // True once a Ctrl+Z at the start of a line has ended the file.
    bool ended() const { return ended_; }
    const std::string& value() const& { return line_; }
    std::string value() && { return std::move(line_); }

  private:
    void feedBytewise(std::string_view chunk);
    void appendText(std::string_view text);
    void startLineIfNeeded();

    std::string line_;  // the current line, which is the last line read so far
    bool atLineStart_ = true;
    bool skippingToLineEnd_ = false;
    bool ended_ = false;
};

// Reads the value of the marker file at path. Throws platform::IoError.
std::string readMarker(platform::FileSystem& files, const platform::Path& path);

}  // namespace switching
