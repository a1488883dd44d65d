#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "switching/season_date.h"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;
using switching::Hemisphere;

year_month_day date(int y, unsigned m, unsigned d) {
    return year_month_day{year{y}, month{m}, day{d}};
}

struct DateCase {
    year_month_day date;
    std::string northern;
    std::string southern;
    switching::SeasonDays days = switching::SeasonDays::Solstices;
};

bool meteorological(const DateCase& dateCase) {
    return dateCase.days == switching::SeasonDays::Meteorological;
}

void PrintTo(const DateCase& dateCase, std::ostream* out) {
    *out << switching::formatDate(dateCase.date) << (meteorological(dateCase) ? " meteo" : "");
}

DateCase meteo(year_month_day day, std::string northern, std::string southern) {
    return {day, std::move(northern), std::move(southern), switching::SeasonDays::Meteorological};
}

class SeasonOfDate : public testing::TestWithParam<DateCase> {};

TEST_P(SeasonOfDate, FollowsTheFixedDaysInBothHemispheres) {
    const DateCase& c = GetParam();
    EXPECT_EQ(switching::seasonOfDate(c.date, Hemisphere::Northern, c.days).key, c.northern);
    EXPECT_EQ(switching::seasonOfDate(c.date, Hemisphere::Southern, c.days).key, c.southern);
}

TEST(SeasonOfDate, CountsByTheSolsticesUnlessToldOtherwise) {
    EXPECT_EQ(switching::seasonOfDate(date(2024, 12, 1), Hemisphere::Northern).key, "jesien");
}

// Every first day of a season and the day before it, the turn of the year and the leap day, by
// both counts: the meteorological one also between its start and the solstice day.
INSTANTIATE_TEST_SUITE_P(
    Season, SeasonOfDate,
    testing::Values(
        DateCase{date(2024, 3, 20), "zima", "lato"},
        DateCase{date(2024, 3, 21), "wiosna", "jesien"},
        DateCase{date(2024, 6, 21), "wiosna", "jesien"},
        DateCase{date(2024, 6, 22), "lato", "zima"}, DateCase{date(2024, 9, 22), "lato", "zima"},
        DateCase{date(2024, 9, 23), "jesien", "wiosna"},
        DateCase{date(2024, 12, 21), "jesien", "wiosna"},
        DateCase{date(2024, 12, 22), "zima", "lato"}, DateCase{date(2024, 12, 31), "zima", "lato"},
        DateCase{date(2025, 1, 1), "zima", "lato"}, DateCase{date(2024, 2, 29), "zima", "lato"},
        DateCase{date(2023, 3, 21), "wiosna", "jesien"}, meteo(date(2024, 2, 28), "zima", "lato"),
        meteo(date(2024, 2, 29), "zima", "lato"), meteo(date(2024, 3, 1), "wiosna", "jesien"),
        meteo(date(2024, 3, 20), "wiosna", "jesien"), meteo(date(2024, 5, 31), "wiosna", "jesien"),
        meteo(date(2024, 6, 1), "lato", "zima"), meteo(date(2024, 6, 21), "lato", "zima"),
        meteo(date(2024, 8, 31), "lato", "zima"), meteo(date(2024, 9, 1), "jesien", "wiosna"),
        meteo(date(2024, 9, 22), "jesien", "wiosna"), meteo(date(2024, 11, 30), "jesien", "wiosna"),
        meteo(date(2024, 12, 1), "zima", "lato"), meteo(date(2024, 12, 31), "zima", "lato"),
        meteo(date(2025, 1, 1), "zima", "lato"), meteo(date(2025, 2, 28), "zima", "lato"),
        meteo(date(2025, 3, 1), "wiosna", "jesien")),
    [](const auto& test) {
        std::string name = switching::formatDate(test.param.date);
        std::erase(name, '-');
        return (meteorological(test.param) ? "MeteoOn" : "On") + name;
    });

TEST(DateText, TakesExactlyADayOfTheCalendarAsRrrrMmDd) {
    struct Case {
        std::string text;
        std::optional<year_month_day> date;
    };
    const Case cases[] = {
        {"2024-06-22", date(2024, 6, 22)}, {"2024-02-29", date(2024, 2, 29)},
        {"2000-02-29", date(2000, 2, 29)},  // divisible by 400: a leap year
        {"0999-01-05", date(999, 1, 5)},   {"2023-02-29", std::nullopt},  // not a leap year
        {"1900-02-29", std::nullopt},  // divisible by 100 only: not a leap year
        {"2024-02-30", std::nullopt},      {"2024-04-31", std::nullopt},
        {"2024-13-01", std::nullopt},      {"2024-00-10", std::nullopt},
        {"2024-01-00", std::nullopt},      {"2024-1-01", std::nullopt},
        {"24-01-01", std::nullopt},        {"2024/01/01", std::nullopt},
        {"2024-01-01 ", std::nullopt},     {" 2024-01-01", std::nullopt},
        {"+024-01-01", std::nullopt},      {"2024-01-0a", std::nullopt},
        {"20240101", std::nullopt},        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(switching::parseDate(c.text), c.date) << "„" << c.text << "”";
        if (c.date) {
            EXPECT_EQ(switching::formatDate(*c.date), c.text);
        }
    }
}

}  // namespace
