#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line/command_line.h"

namespace {

using Arguments = std::vector<std::wstring>;

struct Case {
    const wchar_t* line;
    Arguments arguments;
};

std::string shown(const std::wstring& text) {
    std::string ascii;
    for (const wchar_t c : text) {
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return ascii;
}

// What cmd.exe passes for the lines of batch files and shortcuts, and the C run-time's own
// cases, which keep their meaning.
TEST(CommandLine, KeepsPathsWithATrailingSeparatorWholeAndTheRunTimeRulesElsewhere) {
    const Case cases[] = {
        // The program's name: up to the closing quote or the first blank, backslashes as they are.
        {L"zmien.exe", {}},
        {L"\"C:\\Program Files\\gra\\zmien.exe\" stan", {L"stan"}},
        {L"\"C:\\gra\\\"zmien.exe stan", {L"stan"}},
        {L"C:\\gra\\zmien.exe\t  lato  ", {L"lato"}},
        {L"zmien.exe \"", {L""}},
        {L"", {}},
        // "%~dp0", "%CD%\", a drive root and a trailing separator, with arguments after them.
        {L"zmien.exe --katalog \"C:\\gry\\my host\\\" zima",
         {L"--katalog", L"C:\\gry\\my host\\", L"zima"}},
        {L"zmien.exe --katalog \"C:\\gry\\my host\\\"", {L"--katalog", L"C:\\gry\\my host\\"}},
        {L"zmien.exe --katalog \"D:\\\" stan", {L"--katalog", L"D:\\", L"stan"}},
        {L"zmien.exe --katalog \"D:\\\\\" stan", {L"--katalog", L"D:\\", L"stan"}},
        {L"zmien.exe --katalog \"C:\\gry\\\\\"\tstan", {L"--katalog", L"C:\\gry\\", L"stan"}},
        {L"zmien.exe \"--katalog=C:\\gry\\\" zima", {L"--katalog=C:\\gry\\", L"zima"}},
        {L"zmien.exe --katalog=\"C:\\gry\\\" zima", {L"--katalog=C:\\gry\\", L"zima"}},
        {L"zmien.exe --katalog \"C:\\a\\\\\\\" zima", {L"--katalog", L"C:\\a\\\\", L"zima"}},
        {L"zmien.exe --katalog C:\\gry\\ zima", {L"--katalog", L"C:\\gry\\", L"zima"}},
        {L"zmien.exe --katalog \"\\\\serwer\\gry\\\" zima",
         {L"--katalog", L"\\\\serwer\\gry\\", L"zima"}},
        // Backslashes before anything but a quote are themselves.
        {L"zmien.exe \"C:\\a b\\c\" d\\\\e", {L"C:\\a b\\c", L"d\\\\e"}},
        // An argument that really holds a quote.
        {L"zmien.exe \"a \\\"b\\\"\" c", {L"a \"b\"", L"c"}},
        {L"zmien.exe a\\\"b c", {L"a\"b", L"c"}},
        {L"zmien.exe a\\\\\\\"b", {L"a\\\"b"}},
        {L"zmien.exe a\\\\\"b c\"", {L"a\\b c"}},
        {L"zmien.exe a\\\" b", {L"a\"", L"b"}},
        {L"zmien.exe \"a\"\"b\" c", {L"a\"b", L"c"}},
        {L"zmien.exe \"\" zima", {L"", L"zima"}},
        {L"zmien.exe a\"b c\"d e", {L"ab cd", L"e"}},
        {L"zmien.exe \"a b", {L"a b"}},
        // Polish letters pass through.
        {L"zmien.exe jesie\u0144 --katalog \"C:\\gra \u2013 \u017c\u00f3\u0142\u0107\\\"",
         {L"jesie\u0144", L"--katalog", L"C:\\gra \u2013 \u017c\u00f3\u0142\u0107\\"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::splitCommandLine(c.line), c.arguments) << shown(c.line);
    }
}

// What zmien.exe hands the host: the line after the first argument the splitter reads as "--",
// as written, whatever quotes, backslashes and blanks it holds.
TEST(CommandLine, TheHostsLineIsTheRestAfterTheFirstSeparatorAsWritten) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"zmien.exe auto -- \"C:\\Gry\\my sim\\sim.exe\" \"a  b\" c\\\"d e\\ ",
         L"\"C:\\Gry\\my sim\\sim.exe\" \"a  b\" c\\\"d e\\ "},
        {L"zmien.exe auto --\t \tsim.exe", L"sim.exe"},
        // A folder with a trailing separator before it, as "%~dp0" gives it.
        {L"zmien.exe auto --katalog \"C:\\gra\\\" -- sim.exe -x", L"sim.exe -x"},
        {L"zmien.exe auto \"--\" sim.exe", L"sim.exe"},
        {L"zmien.exe auto --\"\" sim.exe", L"sim.exe"},
        // Only the first separator: the host's own stay its own.
        {L"zmien.exe auto -- reaper -- proton -- sim.exe", L"reaper -- proton -- sim.exe"},
        // Not a separator: inside the program's name or a quoted argument, or part of a word.
        {L"\"C:\\a -- b\\zmien.exe\" auto -- sim.exe", L"sim.exe"},
        {L"zmien.exe \"x -- y\" --x --- -- sim.exe", L"sim.exe"},
        {L"zmien.exe auto --", L""},
        {L"zmien.exe auto --  ", L""},
        {L"zmien.exe auto", L""},
        {L"zmien.exe auto sim.exe--", L""},
    };
    for (const auto& [line, rest] : cases) {
        EXPECT_EQ(platform::commandLineAfterSeparator(line), rest) << shown(line);
    }
}

}  // namespace
