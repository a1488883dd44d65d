// Windows only: the window backend with the common controls' lookup given, so that a test can
// hide what a Windows without common controls 6 lacks.
#pragma once

#include <memory>

#include "platform/ui/ui.h"

namespace platform {

// Finds a function of the common controls this process bound by name (version 6 where the
// manifest is honoured, else 5.82), or null where they lack it.
using CommonControlsLookup = void* (*)(const char* name) noexcept;
// The real lookup: GetProcAddress on the comctl32 that InitCommonControlsEx comes from.
void* commonControlsFunction(const char* name) noexcept;

// createApplication(words) passes commonControlsFunction; where TaskDialogIndirect is not found,
// the questions are MessageBoxW's.
std::unique_ptr<Application> createApplication(DesktopWords words, CommonControlsLookup lookup);

}  // namespace platform
