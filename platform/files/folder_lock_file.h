// The lock file that the Linux programs and the Windows programs under Wine share for one
// program directory, so that each world sees the other's switch (see files_posix.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::folder_lock_file {

// Where a player's lock files lie, the same for the Linux programs and the Windows programs
// under Wine (which read the same environment and reach the same paths through Z:): a folder
// that is the player's own and no one else's, so that nothing another user makes can stop, fail
// or hold a player's switch. Two players therefore never share a lock.
// - Best: kRuntimeFolder in the runtime folder that the system makes for the player's session
//   ($XDG_RUNTIME_DIR), trusted only when it is an absolute path to a folder (not a link) of the
//   player's that no other user may write to.
// - Else: the first of the folders temporaryFolder(uid, 0), (uid, 1), ... that is the player's
//   own, made when missing: an item that another user holds under one of these names is passed
//   by, never followed nor used.
// Either way the folder of the locks is a real folder of the player's, mode 0700, and each lock
// file in it is a regular file of the player's, made 0600.
inline constexpr const char* kRuntimeVariable = "XDG_RUNTIME_DIR";
inline constexpr const char* kRuntimeFolder = "zmieniacz-locks";
inline constexpr int kTemporaryFolders = 16;

// /tmp/zmieniacz-<uid>, then /tmp/zmieniacz-<uid>-<index>.
std::string temporaryFolder(std::uint32_t uid, int index);

// The lock files' folders in the order both worlds try them: the runtime folder's (when
// `runtime`, the variable's value, is an absolute path and `trustedRuntime` accepts it), then
// the temporary folders. The first that `ownFolder` accepts (it makes the folder when missing)
// is the one; empty when none is.
std::string lockFolder(std::string_view runtime, std::uint32_t uid,
                       const std::function<bool(const std::string&)>& trustedRuntime,
                       const std::function<bool(const std::string&)>& ownFolder);

// The file of the folder whose inode this is. Wine shows the inode as the file index, but no
// device number (its volume serial is its own), so the inode alone names the file: folders of
// one inode number on two file systems share a lock, which can only make one wait for the other.
std::string fileName(std::uint64_t inode);

// One byte each, held through the open file as byte-range locks, never written:
// - Turn: a switch's exclusive lock; switches exclude each other with it and nothing else
//   touches it, so a probe can never make a switch look like another switch;
// - Switching: a switch's exclusive mark, which looks look for;
// - Looking: a look's shared mark, which a switch looks for.
enum class Byte : std::uint8_t { Turn = 0, Switching = 1, Looking = 2 };

// A program that can only test a mark by taking it (Windows under Wine) holds the other's mark
// for the moment of one call: setting one's own mark is retried for this long (far longer than
// any such call) before the folder counts as busy.
inline constexpr std::chrono::milliseconds kMarkPatience{1000};

// How often the lock file is opened before its failure counts: another program may make it (or
// its folder) between two tries, but an odd item in its place must not keep the tries going.
inline constexpr int kLockFileTries = 4;

}  // namespace platform::folder_lock_file
