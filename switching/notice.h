// The completion notice shown after a swap.
#pragma once

#include <string>
#include <string_view>

namespace switching {

inline constexpr std::string_view kNoticeCaption = "Komunikat";
inline constexpr std::string_view kMakers = "twórcy Zmieniacza";

std::string completionNotice();

}  // namespace switching
