// What the Windows shell's folder rename answered, read together with what the disk shows. Plain
// values, so that the classification is tested on every platform.
#pragma once

#include "switching/file_system.h"

namespace platform {

struct ShellAnswer {
    int code = 0;              // what SHFileOperationW returned
    bool aborted = false;      // its fAnyOperationsAborted
    bool sourceGone = false;   // the folder was there before and its old name is free now
    bool targetTaken = false;  // something lies under the new name
};

// Done whenever the folder left its old name, whatever the shell said: the caller then finds out
// where it went. Otherwise the code says why, before the aborted flag, since the user also aborts
// by pressing Cancel in the shell's window about a folder in use.
switching::RenameResult::Status classifyShellAnswer(const ShellAnswer& answer);

// The shell's own codes from before Win32; they overlap winerror.h values without sharing their
// meaning.
bool isShellCode(int code);

}  // namespace platform
