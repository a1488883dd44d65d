// The real file system of this build, and paths taken against the current directory.
#pragma once

#include "switching/file_system.h"

namespace platform {

// The full path of path taken against the current directory, with no "." or ".." steps; on
// POSIX links are resolved too, so the item must exist. Throws switching::FileError
// (FileOperation::ResolveFolder).
switching::Path absolutePath(const switching::Path& path);

// The real file system of this build; lives as long as the program.
switching::FileSystem& systemFileSystem();

}  // namespace platform
