/*
 * Finds the season of a day from two tables of start days, and turns dates into fixed-width text
 * and back. The lookup compares month and day only, so the year plays no part, and the southern
 * hemisphere reuses the northern row, shifted by half the table. Parsing checks the shape first
 * and the calendar second.
 */
#include "switching/season_date.h"

#include <array>

namespace switching {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::month_day;

// The day each season of kSeasons starts in the northern hemisphere; kSeasons follows the year,
// so before the first start the last season still lasts.
using Starts = std::array<month_day, kSeasons.size()>;
constexpr Starts kSolsticeStarts = perSeason<month_day>({
    {std::chrono::March, day{21}},
    {std::chrono::June, day{22}},
    {std::chrono::September, day{23}},
    {std::chrono::December, day{22}},
});
constexpr Starts kMeteorologicalStarts = perSeason<month_day>({
    {std::chrono::March, day{1}},
    {std::chrono::June, day{1}},
    {std::chrono::September, day{1}},
    {std::chrono::December, day{1}},
});

// The other hemisphere's season lies half a year on, as many rows on as half the table.
static_assert(kSeasons.size() % 2 == 0, "half a year on must be a whole number of seasons");
constexpr std::size_t kHalfAYear = kSeasons.size() / 2;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks nothing itself: parseDate passes at most four characters, already known to be digits, so
// the sum cannot overflow.
unsigned number(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Pads but never cuts: with width 2, 7 becomes "07", while a value longer than width keeps all its
// digits.
void appendDigits(std::string& text, unsigned value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    text += digits;
}

}  // namespace

const Season& seasonOfDate(std::chrono::year_month_day date, Hemisphere hemisphere,
                           SeasonDays days) {
    const Starts& starts = days == SeasonDays::Solstices ? kSolsticeStarts : kMeteorologicalStarts;
    const month_day today{date.month(), date.day()};
    std::size_t northern = kSeasons.size() - 1;
    // The last start not after today wins, so the starts must ascend through the table: 1 July
    // passes rows 0 and 1 and stays at 1, while 10 January passes none and keeps the last row.
    for (std::size_t row = 0; row < starts.size(); ++row) {
        if (today >= starts[row]) {
            northern = row;
        }
    }
    // The remainder wraps past the table's end: of four rows, northern row 3 becomes (3 + 2) % 4 =
    // 1.
    const std::size_t row =
        hemisphere == Hemisphere::Northern ? northern : (northern + kHalfAYear) % kSeasons.size();
    return kSeasons[row];
}

std::optional<std::chrono::year_month_day> parseDate(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] == '-' ? text[i] != '-' : !isDigit(text[i])) {
            return std::nullopt;
        }
    }
    const std::chrono::year_month_day date{
        std::chrono::year{static_cast<int>(number(text.substr(0, 4)))},
        month{number(text.substr(5, 2))}, day{number(text.substr(8, 2))}};
    // Digits in the right places can still name no day, such as 2023-02-29.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

std::string formatDate(std::chrono::year_month_day date) {
    std::string text;
    appendDigits(text, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    text += '-';
    appendDigits(text, static_cast<unsigned>(date.month()), 2);
    text += '-';
    appendDigits(text, static_cast<unsigned>(date.day()), 2);
    return text;
}

}  // namespace switching
