// Who holds a folder, from Linux's process table: /proc/PID/cwd, fd/ and maps of every process
// this user may read. Nothing inside the folders is listed or opened: each process's own links
// name what it holds, compared with the folders' real paths, and the file behind a matching
// link must lie on the folder's device.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/descriptor_posix.h"
#include "platform/processes/process_table.h"

namespace platform {
namespace {

using switching::Holder;
using switching::Path;

// A folder asked about, as the process table names it.
struct Target {
    std::string path;  // real path, no trailing separator
    dev_t device;
    ino_t inode;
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

// The mounts of this process's namespace: each a file system's folder (its root) at a path.
struct Mount {
    dev_t device;
    std::string root, point;
};

std::vector<Mount> mounts() {
    std::vector<Mount> found;
    const Descriptor file(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    std::string text;
    char buffer[16384];
    for (ssize_t got; file.get() >= 0 && (got = ::read(file.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // "36 35 98:0 /root /point options...": fields split by spaces, which the paths escape.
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
        unsigned int major = 0, minor = 0;
        if (fields.size() == 5 &&
            std::sscanf(std::string(fields[2]).c_str(), "%u:%u", &major, &minor) == 2) {
            found.push_back({makedev(major, minor), unescaped(fields[3]), unescaped(fields[4])});
        }
    }
    return found;
}

// A folder's path and a path below it ("" or "/rest") joined.
std::string joined(const std::string& folder, std::string_view rest) {
    return folder == "/" ? (rest.empty() ? folder : std::string(rest)) : folder + std::string(rest);
}

// A path's part below folder: "" for folder itself, else "/rest".
std::string_view below(std::string_view path, const std::string& folder) {
    return folder == "/" ? (path == "/" ? std::string_view() : path) : path.substr(folder.size());
}

// The target's paths through the other mounts of its file system: where the target's own mount
// shows the file system's folder R at M, another that shows R2 at M2 shows the target at M2 and
// its path below R2, if it lies inside R2.
void addAliases(Target& target, const std::vector<Mount>& all) {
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

// /proc read directly: links by readlinkat, a link whose text names a folder confirmed by stat
// through it.
class LinuxSource final : public ProcessSource {
  public:
    explicit LinuxSource(std::vector<Target> targets)
        : proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          targets_(std::move(targets)),
          namespace_(linkText("self/ns/mnt")) {}

    // All but those whose exe link names nothing (ENOENT: a kernel thread, no program and no
    // memory of its own, or an ended process) or may not be read (EACCES: another user's). Their
    // maps cannot be read either, so the search would skip each after three calls (open, read and
    // close its maps); the link takes one. Any other failure (a path too long to name) keeps the
    // process. So does one whose main thread has ended while others run on: it is read through
    // one of those, which share its files, working folder and memory.
    std::vector<unsigned long> processes() override {
        std::vector<unsigned long> found;
        eachName(".", [&](const char* name) {
            char* end = nullptr;
            const unsigned long pid = std::strtoul(name, &end, 10);
            if (end == name || *end != '\0') {
                return;
            }
            char exe[1];
            if (::readlinkat(proc_.get(), entry(pid, "exe").c_str(), exe, sizeof exe) > 0 ||
                (errno != ENOENT && errno != EACCES) || (errno == ENOENT && readByThread(pid))) {
                found.push_back(pid);
            }
        });
        return found;
    }

    bool isOwn(unsigned long pid) override { return pid == static_cast<unsigned long>(::getpid()); }

    std::string file(unsigned long pid, std::string_view name) override {
        const Descriptor file(
            ::openat(proc_.get(), entry(pid, name).c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        if (file.get() < 0) {
            return text;
        }
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            if (got <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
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
    // folder's device, and be the folder itself when the text names the folder. Where the text
    // cannot be trusted, what the link names is compared by identity: a folder too deep for the
    // text (ENAMETOOLONG) by the folders above it, a process of another mount namespace by the
    // folders its text names there.
    void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) override {
        const std::string link = entry(pid, name);
        char buffer[PATH_MAX];
        const ssize_t got = ::readlinkat(proc_.get(), link.c_str(), buffer, sizeof buffer);
        if (got < 0 && errno == ENAMETOOLONG) {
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
            struct stat info {};
            if (::fstatat(proc_.get(), link.c_str(), &info, 0) == 0 &&
                info.st_dev == targets_[at].device &&
                (!targets_[at].isNamedBy(target) || info.st_ino == targets_[at].inode)) {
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
        struct stat info {};
        return ::fstatat(proc_.get(), (entry(pid, "root") + prefix).c_str(), &info, 0) == 0 &&
               static_cast<unsigned long long>(info.st_dev) == server.device &&
               static_cast<unsigned long long>(info.st_ino) == server.inode;
    }

  private:
    std::string linkText(const std::string& link) const {
        char buffer[PATH_MAX];
        const ssize_t got = ::readlinkat(proc_.get(), link.c_str(), buffer, sizeof buffer);
        return got > 0 && static_cast<std::size_t>(got) < sizeof buffer
                   ? std::string(buffer, static_cast<std::size_t>(got))
                   : std::string();
    }

    // Whether a folder (device and inode) is one of the targets, marked then.
    bool mark(const struct stat& info, std::vector<bool>& held) const {
        bool onDevice = false;
        for (std::size_t at = 0; at < targets_.size(); ++at) {
            if (info.st_dev == targets_[at].device) {
                onDevice = true;
                held[at] = held[at] || info.st_ino == targets_[at].inode;
            }
        }
        return onDevice;
    }

    // The folder a link names and each folder above it, walked up by "..": a working folder or
    // an open folder. A file too deep for its link's text cannot be placed.
    void markAbove(const std::string& link, std::vector<bool>& held) const {
        std::optional<Descriptor> folder;
        folder.emplace(::openat(proc_.get(), link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (folder->get() < 0 || ::fstat(folder->get(), &info) != 0 || !mark(info, held)) {
            return;
        }
        for (;;) {
            const int above = ::openat(folder->get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            folder.emplace(above);
            struct stat up {};
            if (above < 0 || ::fstat(above, &up) != 0 ||
                (up.st_dev == info.st_dev && up.st_ino == info.st_ino)) {
                return;  // the root
            }
            mark(up, held);
            info = up;
        }
    }

    // What a path names as the process sees it (under its root), and each folder above.
    void markNamed(unsigned long pid, std::string_view path, const std::string& link,
                   std::vector<bool>& held) const {
        struct stat info {};
        const std::string root = entry(pid, "root");
        if (::fstatat(proc_.get(), (link.empty() ? root + std::string(path) : link).c_str(), &info,
                      0) != 0 ||
            !mark(info, held)) {
            return;  // on none of the targets' devices
        }
        for (std::size_t end = path.rfind('/'); end != std::string_view::npos && end > 0;
             end = path.rfind('/', end - 1)) {
            if (::fstatat(proc_.get(), (root + std::string(path.substr(0, end))).c_str(), &info,
                          0) == 0) {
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
        struct stat task {};
        if (::fstatat(proc_.get(), entry(pid, "task").c_str(), &task, 0) != 0 ||
            task.st_nlink <= 3) {
            return false;
        }
        bool found = false;
        eachName(entry(pid, "task").c_str(), [&](const char* name) {
            const std::string thread = entry(pid, "task/" + std::string(name));
            char exe[1];
            if (!found && name[0] != '.' && std::to_string(pid) != name &&
                ::readlinkat(proc_.get(), (thread + "/exe").c_str(), exe, sizeof exe) > 0) {
                threads_.emplace_back(pid, thread);
                found = true;
            }
        });
        return found;
    }

    // Calls visit with each name in a folder of /proc, none when it cannot be read. getdents64
    // into one buffer, not a directory stream: fdopendir's stat and two fcntl calls would be
    // three of the seven calls a process's fd folder takes.
    template <typename Visit>
    void eachName(const char* name, Visit visit) const {
        const Descriptor folder(::openat(proc_.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) {
            return;
        }
        alignas(dirent64) char buffer[32768];
        for (;;) {
            const ssize_t got = ::getdents64(folder.get(), buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* found = reinterpret_cast<const dirent64*>(buffer + at);
                visit(found->d_name);
                at += found->d_reclen;
            }
        }
    }

    std::string entry(unsigned long pid, std::string_view name) const {
        for (const auto& [ended, thread] : threads_) {
            if (ended == pid) {
                return thread + "/" + std::string(name);
            }
        }
        return std::to_string(pid) + "/" + std::string(name);
    }

    Descriptor proc_;
    std::vector<Target> targets_;
    std::string namespace_;  // this process's mount namespace, "mnt:[...]"
    unsigned long askedNamespace_ = 0;
    bool foreign_ = false;
    // The processes whose main thread has ended, each with the thread read in its place.
    std::vector<std::pair<unsigned long, std::string>> threads_;
};

}  // namespace

std::vector<Holder> processTableHolders(const std::vector<Path>& folders) {
    std::vector<Target> targets;
    std::vector<std::size_t> indices;
    for (std::size_t index = 0; index < folders.size(); ++index) {
        char* real = ::realpath(folders[index].c_str(), nullptr);
        struct stat info {};
        if (real != nullptr && ::stat(real, &info) == 0 && S_ISDIR(info.st_mode)) {
            targets.push_back({real, info.st_dev, info.st_ino});
            indices.push_back(index);
        }
        ::free(real);
    }
    if (!targets.empty()) {
        const std::vector<Mount> all = mounts();
        for (Target& target : targets) {
            addAliases(target, all);
        }
    }
    const std::size_t count = targets.size();
    LinuxSource source(std::move(targets));
    return holdersFrom(source, count, indices);
}

}  // namespace platform
