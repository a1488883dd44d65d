// The real file system of this build, and paths taken against the current directory.
#pragma once

#include <memory>

#include "switching/file_system.h"

namespace platform {

// The full path of path taken against the current directory, with no "." or ".." steps; on
// POSIX links are resolved too, so the item must exist. Throws switching::FileError
// (FileOperation::ResolveFolder).
switching::Path absolutePath(const switching::Path& path);

// The real file system of this build; lives as long as the program.
switching::FileSystem& systemFileSystem();

#ifndef _WIN32
// renameat2(2) as the file system calls it: a test passes one that lacks RENAME_NOREPLACE, as
// NFS does, to try the rest of the real file system with it.
using RenameCall = int (*)(int fromDirectory, const char* from, int toDirectory, const char* to,
                           unsigned int flags);
std::unique_ptr<switching::FileSystem> fileSystemRenamingBy(RenameCall rename);

// The lock file that locking the folder uses now, for this user
// (platform/files/folder_lock_file.h): its folder is made when missing. Throws switching::FileError
// as the lock does.
switching::Path lockFilePath(const switching::Path& folder);
#endif

#ifdef _WIN32
// Whether this Windows program runs under Wine.
bool underWine();

// How systemFileSystem() renames a folder for a caller with windows (RenameWindows::owner) on
// Windows; not under Wine, whose shell answers every failure with one code. Without it, as in
// zmien.exe, which then imports no SHELL32, every rename is one MoveFileExW.
using OwnedRename = switching::RenameResult (*)(const switching::Path& from,
                                                const switching::Path& to,
                                                const switching::RenameWindows& windows);
void renameOwnedFoldersWith(OwnedRename rename);

// The window's rename on Windows: the shell's (SHFileOperationW), with its progress window owned
// by windows.owner; a taken name gives another one, which the swap undoes. platform/
// shell_rename_win32.cpp, which only the window links.
switching::RenameResult shellRename(const switching::Path& from, const switching::Path& to,
                                    const switching::RenameWindows& windows);
#endif

}  // namespace platform
