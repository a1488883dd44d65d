// zmien's commands: the arguments read, the work done through the switching core, the text
// written and the exit code returned. Shared by zmien and its tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/files.h"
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
    // After "--": the program to start once the switch is done or refused, and its arguments;
    // empty without "--", and when "--" makes the usage wrong (nothing after it, or "stan").
    std::vector<switching::Path> host{};
};

ParsedArguments parseArguments(const std::vector<switching::Path>& arguments,
                               switching::FileSystem& files);

// Writes UTF-8 text, "\n" ending lines, to one of the two streams.
using WriteFunction = std::function<void(platform::Stream stream, std::string_view utf8)>;
using TodayFunction = std::function<std::chrono::year_month_day()>;

// What a run came to.
struct Outcome {
    int code = kFailed;  // zmien's own exit code
    // The program to start now, with its arguments (the launcher's form, "-- PROGRAM ARGS");
    // empty for none.
    std::vector<switching::Path> host{};
    // Why the switch did not happen and the season the host starts with, for the player who
    // sees no console; empty when nothing was refused.
    std::string notice{};
};

// Runs the command the arguments name; never throws. In the launcher's form the host is to
// start whatever the command came to, a refusal or a wrong command included.
Outcome runCommand(const std::vector<switching::Path>& arguments, switching::FileSystem& files,
                   const WriteFunction& write, const TodayFunction& today);

// The same, its exit code alone.
int run(const std::vector<switching::Path>& arguments, switching::FileSystem& files,
        const WriteFunction& write, const TodayFunction& today);

}  // namespace zmien
