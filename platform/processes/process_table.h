// The processes that hold folders, read from Linux's process table: by the Linux programs and by
// the Windows programs under Wine, with one reading over Linux's calls (process_table_linux.h),
// or under Wine through its drive Z: where those calls may not be made, each a source of the
// same search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "switching/file_system.h"

namespace platform {

// A Wine prefix as its server knows it: the device and inode of the prefix's folder, which the
// server's working folder is named after ("server-<device>-<inode>", hexadecimal).
struct PrefixId {
    unsigned long long device = 0, inode = 0;
};

// One way of reading /proc. Every answer is empty (or false) for what cannot be read: a process
// that ended, another user's, an entry that vanished.
class ProcessSource {
  public:
    virtual ~ProcessSource() = default;
    // The process ids in /proc; a source may leave out those whose files it can tell it cannot
    // read (a kernel thread, another user's process).
    virtual std::vector<unsigned long> processes() = 0;
    // Whether the process is this program, which holds no set but while it switches.
    virtual bool isOwn(unsigned long pid) = 0;
    // A whole file of /proc/PID: "cmdline", "environ", "maps", "comm".
    virtual std::string file(unsigned long pid, std::string_view name) = 0;
    // The names in /proc/PID/fd.
    virtual std::vector<std::string> descriptors(unsigned long pid) = 0;
    // The path of what the link /proc/PID/<name> ("exe", "cwd") names, for its file name.
    virtual std::string linkPath(unsigned long pid, std::string_view name) = 0;
    // Marks the folders that the link /proc/PID/<name> ("cwd", "fd/3") lies inside.
    virtual void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) = 0;
    // Marks the folders that a path of /proc/PID/maps lies inside.
    virtual void markMapped(std::string_view path, std::vector<bool>& held) = 0;
    // The same for the maps of a given process, which a source may read otherwise (as the
    // process sees its paths); by default by the path alone.
    virtual void markMappedBy(unsigned long /*pid*/, std::string_view path,
                              std::vector<bool>& held) {
        markMapped(path, held);
    }
    // Whether the process's folder prefix (a path as the process sees it) is the server's.
    virtual bool isPrefix(unsigned long pid, const std::string& prefix, const PrefixId& server) = 0;
};

// The holders of the folders the source asks about (count of them, each answered by its index
// in indices), ascending by pid. See switching::FileSystem::programsHolding.
std::vector<switching::Holder> holdersFrom(ProcessSource& source, std::size_t count,
                                           const std::vector<std::size_t>& indices);

// A path as maps and mountinfo write it, its octal escapes undone: "\012" a newline.
std::string unescaped(std::string_view path);

// Whether a path lies inside folder or is folder itself, separator being the path's.
bool pathInside(std::string_view path, std::string_view folder, char separator);

// See switching::FileSystem::programsHolding: this platform's process table (Linux), or under
// Wine Wine's handle table and Linux's process table; elsewhere none.
std::vector<switching::Holder> processTableHolders(const std::vector<switching::Path>& folders);

}  // namespace platform
