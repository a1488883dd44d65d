// zmien's commands: the arguments read, the work done through the switching core, the text
// written and the exit code returned. Shared by zmien and its tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "switching/season_date.h"

namespace zmien {

// The exit codes.
inline constexpr int kDone = 0;        // done, or nothing to do; "stan": no problem found
inline constexpr int kFailed = 1;      // refused or failed; "stan": a problem found
inline constexpr int kWrongUsage = 2;  // an unknown command, season or option, a missing value

enum class Action { State, Switch, Auto, Help, Version };

struct Options {
    Action action = Action::State;
    std::string seasonKey;  // Switch: a key of switching::kSeasons
    switching::Hemisphere hemisphere = switching::Hemisphere::Northern;  // Auto
    switching::SeasonDays days = switching::SeasonDays::Solstices;       // Auto
    std::optional<std::chrono::year_month_day> date;                     // Auto: today when empty
    std::optional<switching::Path> folder;                               // --katalog as given
};

struct ParsedArguments {
    std::optional<Options> options;
    std::string error;  // what is wrong with the arguments, UTF-8, when options is empty
};

ParsedArguments parseArguments(const std::vector<switching::Path>& arguments,
                               switching::FileSystem& files);

// Writes UTF-8 text, "\n" ending lines, to one of the two streams.
using WriteFunction = std::function<void(platform::Stream stream, std::string_view utf8)>;
using TodayFunction = std::function<std::chrono::year_month_day()>;

// Runs the command the arguments name and returns its exit code; never throws.
int run(const std::vector<switching::Path>& arguments, switching::FileSystem& files,
        const WriteFunction& write, const TodayFunction& today);

}  // namespace zmien
