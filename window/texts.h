// The window's words for the switching core's data: its failure report, its questions.
#pragma once

#include <string>
#include <system_error>

#include "switching/swap.h"

namespace window {

// How the window's user tries again once the host has let go of its files.
inline constexpr std::string_view kRetryAdvice = "naciśnij „Działaj” ponownie";

// The run-time library's text for an I/O error code (2 file not found, 3 invalid name, 4 too
// many open files, 5 access denied, 100..106 for reads).
std::string ioErrorMessage(int code);

// The failure report's text for a swap that was refused or failed.
std::string swapMessage(const switching::SwapResult& result);

// The whole question, ending with what "Tak" does.
std::string questionText(const switching::Confirmation& confirmation);

}  // namespace window
