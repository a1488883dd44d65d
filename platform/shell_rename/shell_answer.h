// What the Windows shell's folder rename and MoveFileExW answered, read together with what the
// disk shows. Plain values, so that the classification is tested on every platform.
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

// What MoveFileExW (never replacing anything) said when it failed.
struct MoveAnswer {
    int code = 0;             // GetLastError() after it
    bool targetSeen = false;  // the system showed an item under the new name before the call
    bool underWine = false;   // the program runs under Wine
};

// Windows answers access denied both for a file of the folder open in another program and for
// a folder without rights, so it is a folder in use there as the shell's answer is; under Wine it
// is the Unix refusal of rights alone, a sharing violation is a program holding the folder, and a
// new name taken by something Wine did not show is a link to nothing (ENOTDIR, 267).
switching::RenameResult::Status classifyMoveAnswer(const MoveAnswer& answer);

// The shell's own codes from before Win32; they overlap winerror.h values without sharing their
// meaning.
bool isShellCode(int code);

}  // namespace platform
