// The season of a date, by fixed days of the year, and dates written as RRRR-MM-DD.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "switching/seasons.h"

namespace switching {

enum class Hemisphere { Northern, Southern };

// Which days the seasons start on.
enum class SeasonDays {
    // By the equinoxes and solstices: wiosna from 21 March, lato from 22 June, jesien from
    // 23 September, zima from 22 December.
    Solstices,
    // As weather services count them: from 1 March, 1 June, 1 September and 1 December.
    Meteorological,
};

// The season of the day in the northern hemisphere by those days; the southern hemisphere has
// the opposite season on the same day.
const Season& seasonOfDate(std::chrono::year_month_day date, Hemisphere hemisphere,
                           SeasonDays days = SeasonDays::Solstices);

// Exactly four digits, "-", two digits, "-", two digits, naming a day of the calendar; nothing
// for anything else (month 13, 30 February, 29 February of a year that is not a leap year).
std::optional<std::chrono::year_month_day> parseDate(std::string_view text);

// The date as RRRR-MM-DD.
std::string formatDate(std::chrono::year_month_day date);

}  // namespace switching
