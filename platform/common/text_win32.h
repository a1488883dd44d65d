// Text for the wide Win32 API; Windows only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The UTF-16 text of UTF-8 text. Throws switching::Failure for more than INT_MAX bytes.
std::wstring widenUtf8(std::string_view utf8);

// The UTF-8 text of UTF-16 text. Throws std::length_error for more than INT_MAX units.
std::string narrowUtf8(std::wstring_view text);

// The system's own words for a Win32 code, UTF-8 in the user's language, without the final
// period; empty when it has none. Some name the item as an insert ("%1 is not a valid Win32
// application"): item, when given, stands there, so that no "%1" reaches the player.
std::string systemMessage(int code, const wchar_t* item = nullptr);

}  // namespace platform
