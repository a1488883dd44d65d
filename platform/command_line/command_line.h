// The arguments a program was started with, and a Windows command line split into them, with
// paths as batch files and shortcuts write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "switching/file_system.h"

namespace platform {

// The arguments after the program's name, in native text (wide on Windows, read from the
// process's command line rather than from argv, which holds only the code page's characters, and
// split by splitCommandLine, so that "%~dp0" from a batch file is one path).
std::vector<switching::Path> commandLineArguments(int argc, char** argv);

// The arguments after the program's name in a command line as GetCommandLineW gives it.
//
// The program's name ends at the first space or tab, or, when it starts with a quote, at the next
// quote; backslashes mean nothing in it. The arguments follow the rules of the Microsoft C
// run-time: spaces and tabs outside quotes separate them, quotes group and are dropped, "" inside
// quotes is one quote, 2n backslashes before a quote are n backslashes and the quote groups,
// 2n+1 backslashes before a quote are n backslashes and a literal quote, and other backslashes
// are themselves.
//
// One exception keeps paths whole: inside quotes, backslashes followed by a quote that is followed
// by a space, a tab or the end of the line are the path's trailing separator. The run is halved,
// rounding up, and the quote closes. So "%~dp0" ("C:\gra\") is C:\gra\ and "D:\" is D:\, while
// "C:\gra\\" (a trailing backslash escaped as the C run-time wants it) is still C:\gra\. An
// argument that really ends with a quote after a backslash writes the closing quote after it:
// "a \"b\"" is a "b".
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

// What follows the first argument that splitCommandLine reads as "--", exactly as the line writes
// it (the blanks before it skipped), so that a program started with it gets its arguments quoted
// as they were; empty when no argument is "--".
std::wstring_view commandLineAfterSeparator(std::wstring_view line);

}  // namespace platform
