// Who holds a folder, from Linux's process table: /proc/PID/cwd, fd/ and maps of every process
// this user may read. Nothing inside the folders is listed or opened: each process's own links
// name what it holds, compared with the folders' real paths, and the file behind a matching
// link must lie on the folder's device.
//
// Written once over a few of Linux's system calls, for both worlds: the Linux programs make them
// through the C library (process_table_posix.cpp), the Windows programs under Wine directly
// (process_table_win32.cpp), with no header of Linux's. Calls gives, each answering minus the
// error number on a failure:
//   static constexpr long kNoEntry, kAccess, kNameTooLong;  (ENOENT, EACCES, ENAMETOOLONG)
//   static long openAt(long from, const char* path, Opening how);
//   static long read(long fd, char* buffer, std::size_t size);
//   static void close(long fd);
//   static long readLinkAt(long from, const char* path, char* buffer, std::size_t size);
//   static bool statusAt(long from, const char* path, FileStatus& status);  (follows a link;
//       path "" is from itself)
//   static long entries(long fd, char* buffer, std::size_t size);  (getdents64)
//   static unsigned long processId();
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/processes/process_table.h"

namespace platform::linux_proc {

// openat's three ways here, each close-on-exec: to read; a folder to list; a folder only to be
// named (O_PATH), which needs no permission to read it.
enum class Opening { File, Folder, FolderPath };

struct FileStatus {
    unsigned long long device = 0, inode = 0, links = 0;
};

constexpr long kHere = -100;  // AT_FDCWD
// A link's text at most; longer, readlink answers ENAMETOOLONG.
constexpr std::size_t kPathMax = 4096;

// The C library's makedev, and stat's st_dev for a device major:minor.
constexpr unsigned long long deviceNumber(unsigned long long major, unsigned long long minor) {
    return ((major & 0xfffu) << 8) | ((major & ~0xfffull) << 32) | (minor & 0xffu) |
           ((minor & ~0xffull) << 12);
}

inline std::string decimal(unsigned long value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// A whole decimal number; none for any other text.
inline std::optional<unsigned long> decimalNumber(std::string_view text) {
    unsigned long value = 0;
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value;
}

// A folder asked about, as the process table names it.
struct Target {
    std::string path;  // real path, no trailing separator
    unsigned long long device, inode;
    // The same folder's other paths here, through bind mounts of its file system.
    std::vector<std::string> aliases{};

    bool names(std::string_view text) const {
        return pathInside(text, path, '/') ||
               std::any_of(aliases.begin(), aliases.end(),
                           [&](const std::string& alias) { return pathInside(text, alias, '/'); });
    }
    // Whether the text names the folder itself (not a path inside it).
    bool isNamedBy(std::string_view text) const {
        return text == path || std::find(aliases.begin(), aliases.end(), text) != aliases.end();
    }
};

// The mounts of a namespace: each a file system's folder (its root) at a path.
struct Mount {
    unsigned long long device;
    std::string root, point;
};

// The mounts of mountinfo's text: "36 35 98:0 /root /point options...", fields split by spaces,
// which the paths escape.
inline std::vector<Mount> mountsOf(const std::string& text) {
    std::vector<Mount> found;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::vector<std::string_view> fields;
        for (std::size_t field = at; field < end && fields.size() < 5;) {
            const std::size_t space = std::min(text.find(' ', field), end);
            fields.emplace_back(text.data() + field, space - field);
            field = space + 1;
        }
        at = end + 1;
        const std::size_t colon = fields.size() == 5 ? fields[2].find(':') : std::string::npos;
        if (colon == std::string::npos) {
            continue;
        }
        const auto major = decimalNumber(fields[2].substr(0, colon));
        const auto minor = decimalNumber(fields[2].substr(colon + 1));
        if (major && minor) {
            found.push_back(
                {deviceNumber(*major, *minor), unescaped(fields[3]), unescaped(fields[4])});
        }
    }
    return found;
}

// A folder's path and a path below it ("" or "/rest") joined.
inline std::string joined(const std::string& folder, std::string_view rest) {
    return folder == "/" ? (rest.empty() ? folder : std::string(rest)) : folder + std::string(rest);
}

// A path's part below folder: "" for folder itself, else "/rest".
inline std::string_view below(std::string_view path, const std::string& folder) {
    return folder == "/" ? (path == "/" ? std::string_view() : path) : path.substr(folder.size());
}

// The target's paths through the other mounts of its file system: where the target's own mount
// shows the file system's folder R at M, another that shows R2 at M2 shows the target at M2 and
// its path below R2, if it lies inside R2.
inline void addAliases(Target& target, const std::vector<Mount>& all) {
    const Mount* own = nullptr;
    for (const Mount& mount : all) {
        if (mount.device == target.device &&
            (mount.point == "/" || pathInside(target.path, mount.point, '/')) &&
            (own == nullptr || mount.point.size() >= own->point.size())) {
            own = &mount;
        }
    }
    if (own == nullptr) {
        return;
    }
    const std::string inside = joined(own->root, below(target.path, own->point));
    for (const Mount& mount : all) {
        if (&mount == own || mount.device != target.device ||
            (mount.root != "/" && !pathInside(inside, mount.root, '/'))) {
            continue;
        }
        const std::string alias = joined(mount.point, below(inside, mount.root));
        if (alias != target.path && std::find(target.aliases.begin(), target.aliases.end(),
                                              alias) == target.aliases.end()) {
            target.aliases.push_back(alias);
        }
    }
}

// An open descriptor, closed by its owner on every path; negative for none.
template <typename Calls>
class Descriptor {
  public:
    explicit Descriptor(long fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            Calls::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    long get() const { return fd_; }

  private:
    long fd_;
};

// A whole file, empty if it cannot be read.
template <typename Calls>
std::string wholeFile(long from, const char* path) {
    const Descriptor<Calls> file(Calls::openAt(from, path, Opening::File));
    std::string text;
    if (file.get() < 0) {
        return text;
    }
    char buffer[16384];
    for (;;) {
        const long got = Calls::read(file.get(), buffer, sizeof buffer);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// The targets with their paths through this namespace's bind mounts.
template <typename Calls>
void addAliases(std::vector<Target>& targets) {
    if (!targets.empty()) {
        const std::vector<Mount> all = mountsOf(wholeFile<Calls>(kHere, "/proc/self/mountinfo"));
        for (Target& target : targets) {
            addAliases(target, all);
        }
    }
}

// /proc read directly: links by readlinkat, a link whose text names a folder confirmed by stat
// through it.
template <typename Calls>
class Reader : public ProcessSource {
  public:
    explicit Reader(std::vector<Target> targets)
        : proc_(Calls::openAt(kHere, "/proc", Opening::Folder)),
          targets_(std::move(targets)),
          namespace_(linkText("self/ns/mnt")) {}

    // All but those whose exe link names nothing (ENOENT: a kernel thread, no program and no
    // memory of its own, or an ended process) or may not be read (EACCES: another user's): their
    // files cannot be read either, and the link tells at once. Any other failure (a path too long
    // to name) keeps the process. So does one whose main thread has ended while others run on: it
    // is read through one of those, which share its files, working folder and memory.
    std::vector<unsigned long> processes() override {
        std::vector<unsigned long> found;
        eachName(".", [&](const char* name) {
            const std::optional<unsigned long> pid = decimalNumber(name);
            if (!pid) {
                return;
            }
            char exe[kPathMax];
            const long got =
                Calls::readLinkAt(proc_.get(), entry(*pid, "exe").c_str(), exe, sizeof exe);
            const std::string_view program(exe,
                                           got > 0 && static_cast<std::size_t>(got) < sizeof exe
                                               ? static_cast<std::size_t>(got)
                                               : 0);
            if ((got > 0 || (got != -Calls::kNoEntry && got != -Calls::kAccess) ||
                 (got == -Calls::kNoEntry && readByThread(*pid))) &&
                !leftOut(*pid, program)) {
                found.push_back(*pid);
            }
        });
        return found;
    }

    bool isOwn(unsigned long pid) override { return pid == Calls::processId(); }

    std::string file(unsigned long pid, std::string_view name) override {
        return wholeFile<Calls>(proc_.get(), entry(pid, name).c_str());
    }

    std::vector<std::string> descriptors(unsigned long pid) override {
        std::vector<std::string> names;
        eachName(entry(pid, "fd").c_str(), [&](const char* name) {
            if (name[0] != '.') {
                names.emplace_back(name);
            }
        });
        return names;
    }

    std::string linkPath(unsigned long pid, std::string_view name) override {
        return linkText(entry(pid, name));
    }

    // The file behind a link whose text matches (followed by stat only then) must lie on the
    // folder's device, and be the folder itself when the text names the folder: nothing that a
    // link names is opened, whatever it is (an empty file, a FIFO, a device node inside a set).
    // Where the text cannot be trusted, what the link names is compared by identity: a folder
    // too deep for the text (ENAMETOOLONG) by the folders above it, a process of another mount
    // namespace by the folders its text names there.
    void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) override {
        const std::string link = entry(pid, name);
        char buffer[kPathMax];
        const long got = Calls::readLinkAt(proc_.get(), link.c_str(), buffer, sizeof buffer);
        if (got == -Calls::kNameTooLong) {
            markAbove(link, held);
            return;
        }
        if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer || buffer[0] != '/') {
            return;  // a pipe, a socket, an anonymous file
        }
        const std::string_view target(buffer, static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            if (held[at] || !targets_[at].names(target)) {
                continue;
            }
            FileStatus info;
            if (Calls::statusAt(proc_.get(), link.c_str(), info) &&
                info.device == targets_[at].device &&
                (!targets_[at].isNamedBy(target) || info.inode == targets_[at].inode)) {
                held[at] = true;
            }
        }
        if (foreign(pid)) {
            markNamed(pid, target, link, held);
        }
    }

    // By the path alone: the device maps gives is the file system's, which btrfs's subvolumes
    // do not report to stat.
    void markMapped(std::string_view path, std::vector<bool>& held) override {
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            held[at] = held[at] || targets_[at].names(path);
        }
    }

    void markMappedBy(unsigned long pid, std::string_view path, std::vector<bool>& held) override {
        markMapped(path, held);
        if (foreign(pid)) {
            markNamed(pid, path, {}, held);
        }
    }

    // Looked up under the process's own root, as the process sees it.
    bool isPrefix(unsigned long pid, const std::string& prefix, const PrefixId& server) override {
        FileStatus info;
        return Calls::statusAt(proc_.get(), (entry(pid, "root") + prefix).c_str(), info) &&
               info.device == server.device && info.inode == server.inode;
    }

  protected:
    // Whether a process whose exe link names the program is to be left out, told before any of
    // its other files is read; none by default.
    virtual bool leftOut(unsigned long /*pid*/, std::string_view /*program*/) { return false; }

    std::string linkText(const std::string& link) const {
        char buffer[kPathMax];
        const long got = Calls::readLinkAt(proc_.get(), link.c_str(), buffer, sizeof buffer);
        return got > 0 && static_cast<std::size_t>(got) < sizeof buffer
                   ? std::string(buffer, static_cast<std::size_t>(got))
                   : std::string();
    }

  private:
    // Whether a folder (device and inode) is on one of the targets' devices; the target it is
    // marked then.
    bool mark(const FileStatus& info, std::vector<bool>& held) const {
        bool onDevice = false;
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            if (info.device == targets_[at].device) {
                onDevice = true;
                held[at] = held[at] || info.inode == targets_[at].inode;
            }
        }
        return onDevice;
    }

    // The folder a link names and each folder above it, walked up by "..": a working folder or
    // an open folder. A file too deep for its link's text cannot be placed.
    void markAbove(const std::string& link, std::vector<bool>& held) const {
        std::optional<Descriptor<Calls>> folder;
        folder.emplace(Calls::openAt(proc_.get(), link.c_str(), Opening::FolderPath));
        FileStatus info;
        if (folder->get() < 0 || !Calls::statusAt(folder->get(), "", info) || !mark(info, held)) {
            return;
        }
        for (;;) {
            const long above = Calls::openAt(folder->get(), "..", Opening::FolderPath);
            folder.emplace(above);
            FileStatus up;
            if (above < 0 || !Calls::statusAt(above, "", up) ||
                (up.device == info.device && up.inode == info.inode)) {
                return;  // the root
            }
            mark(up, held);
            info = up;
        }
    }

    // What a path names as the process sees it (under its root), and each folder above.
    void markNamed(unsigned long pid, std::string_view path, const std::string& link,
                   std::vector<bool>& held) const {
        FileStatus info;
        const std::string root = entry(pid, "root");
        if (!Calls::statusAt(proc_.get(), (link.empty() ? root + std::string(path) : link).c_str(),
                             info) ||
            !mark(info, held)) {
            return;  // on none of the targets' devices
        }
        for (std::size_t end = path.rfind('/'); end != std::string_view::npos && end > 0;
             end = path.rfind('/', end - 1)) {
            if (Calls::statusAt(proc_.get(), (root + std::string(path.substr(0, end))).c_str(),
                                info)) {
                mark(info, held);
            }
        }
    }

    // Whether the process sees another mount namespace than this one: its paths' text is its
    // own. Asked once a process.
    bool foreign(unsigned long pid) {
        if (pid != askedNamespace_) {
            askedNamespace_ = pid;
            const std::string own = linkText(entry(pid, "ns/mnt"));
            foreign_ = !own.empty() && own != namespace_;
        }
        return foreign_;
    }

    // A process whose main thread has ended (its /proc/PID/task counts more than one thread)
    // is read through a thread still running, if any.
    bool readByThread(unsigned long pid) {
        FileStatus task;
        if (!Calls::statusAt(proc_.get(), entry(pid, "task").c_str(), task) || task.links <= 3) {
            return false;
        }
        bool found = false;
        const std::string leader = decimal(pid);
        eachName(entry(pid, "task").c_str(), [&](const char* name) {
            const std::string thread = entry(pid, "task/" + std::string(name));
            char exe[1];
            if (!found && name[0] != '.' && leader != name &&
                Calls::readLinkAt(proc_.get(), (thread + "/exe").c_str(), exe, sizeof exe) > 0) {
                threads_.emplace_back(pid, thread);
                found = true;
            }
        });
        return found;
    }

    // Calls visit with each name in a folder of /proc, none when it cannot be read. getdents64
    // into one buffer, not a directory stream: the stream's own calls would be a large part of
    // the work for a process's small fd folder.
    template <typename Visit>
    void eachName(const char* name, Visit visit) const {
        const Descriptor<Calls> folder(Calls::openAt(proc_.get(), name, Opening::Folder));
        if (folder.get() < 0) {
            return;
        }
        // struct linux_dirent64: the record's length at 16, the name at 19.
        constexpr std::size_t kLengthAt = 16, kNameAt = 19;
        alignas(8) char buffer[32768];
        for (;;) {
            const long got = Calls::entries(folder.get(), buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            for (long at = 0; at < got;) {
                unsigned short length = 0;
                std::memcpy(&length, buffer + at + kLengthAt, sizeof length);
                visit(static_cast<const char*>(buffer + at + kNameAt));
                at += length;
            }
        }
    }

    std::string entry(unsigned long pid, std::string_view name) const {
        for (const auto& [ended, thread] : threads_) {
            if (ended == pid) {
                return thread + "/" + std::string(name);
            }
        }
        return decimal(pid) + "/" + std::string(name);
    }

    Descriptor<Calls> proc_;
    std::vector<Target> targets_;
    std::string namespace_;  // this process's mount namespace, "mnt:[...]"
    unsigned long askedNamespace_ = 0;
    bool foreign_ = false;
    // The processes whose main thread has ended, each with the thread read in its place.
    std::vector<std::pair<unsigned long, std::string>> threads_;
};

}  // namespace platform::linux_proc
