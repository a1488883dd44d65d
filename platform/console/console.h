// The console as a command-line program sees it: its two output streams, its window and the
// local date. Its arguments: platform/command_line/command_line.h.
#pragma once

#include <chrono>
#include <string_view>

namespace platform {

// Call first. On Windows the program sits among other people's DLLs, so nothing the shell loads
// later may come from the program directory; false when that cannot be ensured.
bool restrictLibrarySearch();

enum class Stream { Output, Error };

// UTF-8 text, "\n" ending lines. On Windows a console gets it as wide text and anything else
// (a pipe, a file) as UTF-8 bytes with CR LF line ends.
void write(Stream stream, std::string_view utf8);

// Whether the console was made for this program alone (started by a double click or from a
// shortcut), so that it closes the moment the program ends, and its keyboard is the input. A
// process that attached itself to the console later does not count.
bool ownsConsoleWindow();

// Waits until Enter is pressed or the input ends.
void waitForEnter();

// Today in the local time zone.
std::chrono::year_month_day localDate();

}  // namespace platform
