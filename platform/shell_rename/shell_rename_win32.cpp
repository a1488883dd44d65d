// The window's rename through the Windows shell: its progress window and its questions, owned
// by the form. Only the window links this, so that zmien.exe imports no SHELL32.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "platform/common/text_win32.h"
#include "platform/files/files.h"
#include "platform/shell_rename/shell_answer.h"

namespace platform {
namespace {

using switching::Path;
using switching::RenameResult;

// The shell's own codes are no Win32 codes, and the system has no words for them.
RenameResult shellAnswer(RenameResult::Status status, int code) {
    if (isShellCode(code)) {
        return {status, switching::shellCode(code), {}};
    }
    return {status, switching::win32Code(static_cast<DWORD>(code)), systemMessage(code)};
}

// A one-item list for SHFILEOPSTRUCTW: the path followed by two NULs.
std::vector<wchar_t> doubleNulTerminated(const Path& path) {
    std::vector<wchar_t> list(path.begin(), path.end());
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

bool exists(const Path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

RenameResult shellRename(const Path& from, const Path& to,
                         const switching::RenameWindows& windows) {
    std::vector<wchar_t> source = doubleNulTerminated(from);
    std::vector<wchar_t> target = doubleNulTerminated(to);
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = static_cast<HWND>(windows.owner);
    operation.wFunc = FO_RENAME;
    operation.pFrom = source.data();
    operation.pTo = target.data();
    // Never a replaced folder: a taken name gives another one, which the swap undoes.
    operation.fFlags = FOF_RENAMEONCOLLISION | FOF_SIMPLEPROGRESS;
    const std::wstring progressTitle = widenUtf8(windows.progressTitle);
    operation.lpszProgressTitle = progressTitle.c_str();
    // Only a folder that was there can have moved.
    const bool sourceWasThere = exists(from);
    // The shell returns its own codes and leaves GetLastError() alone.
    const int code = SHFileOperationW(&operation);
    const ShellAnswer answer{
        .code = code,
        .aborted = operation.fAnyOperationsAborted != FALSE,
        .sourceGone = sourceWasThere && !exists(from),
        .targetTaken = exists(to),
    };
    const RenameResult::Status status = classifyShellAnswer(answer);
    switch (status) {
        case RenameResult::Status::Done:
            return {status, {}, {}};
        case RenameResult::Status::Cancelled:
            return shellAnswer(status, code == 0 ? ERROR_CANCELLED : code);
        default:
            if (code == 0) {
                return {status, {}, {}};
            }
            return shellAnswer(status, code);
    }
}

}  // namespace platform
