// Who holds a folder, from Linux's process table however it is read: the working folder, the
// open files and the mapped files of each process, and for a Wine server the Windows programs it
// serves.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/processes/process_table.h"
#include "switching/season_name.h"

namespace platform {
namespace {

using switching::Holder;

std::string_view baseName(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The names of the processes' programs that say what they are: a Wine process by the Windows
// program it runs, its Wine server by the prefix it serves.
bool isWineServer(std::string_view exe) {
    return baseName(exe).starts_with("wineserver");
}
bool isWineProcess(std::string_view exe) {
    return baseName(exe).starts_with("wine") && !isWineServer(exe);
}

// The first argument of a Wine process names its Windows program, "C:\windows\system32\x.exe" or
// the path it was started by.
std::string firstArgument(ProcessSource& source, unsigned long pid) {
    const std::string arguments = source.file(pid, "cmdline");
    return std::string(arguments.c_str());
}

// The programs of a prefix's C:\windows: Wine's own processes (services.exe, winedevice.exe,
// explorer.exe...) and its programs a player may start (cmd.exe, notepad.exe). Of these only the
// latter are named as holding a set by their own files; as one that its server may hold files for,
// each of them is named only when no other program may be. Wine's loader, given a name it cannot
// open as a file ("wine cmd"), runs its start.exe as "start.exe /exec NAME", which starts the
// program as a process of its own and waits for it.
bool isWineOwnProgram(const std::string& arguments, bool heldItself) {
    const std::string_view first(arguments.c_str());
    // Each argument ends with a NUL, and so does the string.
    const std::string_view second =
        first.size() < arguments.size() ? arguments.c_str() + first.size() + 1 : "";
    if (first == "start.exe" && second == "/exec") {
        return true;
    }
    const std::string lower = switching::foldedText(first);
    if (!lower.starts_with("c:\\windows\\")) {
        return false;
    }
    constexpr std::string_view kServices[] = {
        "conhost.exe",  "explorer.exe",   "mscorsvw.exe",        "plugplay.exe", "rpcss.exe",
        "rundll32.exe", "services.exe",   "start.exe",           "svchost.exe",  "tabtip.exe",
        "wineboot.exe", "winedevice.exe", "winemenubuilder.exe", "wmiprvse.exe"};
    const std::string_view name = baseName(lower);
    return !heldItself ||
           std::find(std::begin(kServices), std::end(kServices), name) != std::end(kServices);
}

// Zmieniacz.exe and zmien.exe hold a set only while they switch it, under its lock, which
// a switch takes before it asks: never one of the programs a server may hold its files for.
bool isSwitcher(const std::string& arguments) {
    const std::string name = switching::foldedText(baseName(arguments.c_str()));
    return name == "zmieniacz.exe" || name == "zmien.exe";
}

}  // namespace

std::string unescaped(std::string_view path) {
    std::string plain;
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] == '\\' && at + 3 < path.size() && path[at + 1] >= '0' &&
            path[at + 1] <= '3' && path[at + 2] >= '0' && path[at + 2] <= '7' &&
            path[at + 3] >= '0' && path[at + 3] <= '7') {
            plain += static_cast<char>((path[at + 1] - '0') * 64 + (path[at + 2] - '0') * 8 +
                                       (path[at + 3] - '0'));
            at += 3;
        } else {
            plain += path[at];
        }
    }
    return plain;
}

namespace {

std::string programName(ProcessSource& source, unsigned long pid) {
    const std::string exe = source.linkPath(pid, "exe");
    if (isWineProcess(exe)) {
        const std::string first = firstArgument(source, pid);
        if (const std::string_view program = baseName(first); !program.empty()) {
            return std::string(program);
        }
    }
    if (!exe.empty()) {
        constexpr std::string_view kDeleted = " (deleted)";
        std::string_view name = baseName(exe);
        if (name.ends_with(kDeleted)) {
            name.remove_suffix(kDeleted.size());
        }
        return std::string(name);
    }
    std::string command = source.file(pid, "comm");
    while (!command.empty() && command.back() == '\n') {
        command.pop_back();
    }
    return command;
}

// A hexadecimal number, the whole text (none of the C library's parsers: each would bring
// imports of its own into the Windows programs).
std::optional<unsigned long long> hexNumber(std::string_view text) {
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned long long>(digit);
    }
    return value;
}

// The prefix of a server folder's name, "server-<device>-<inode>".
std::optional<PrefixId> serverFolderPrefix(std::string_view path) {
    const std::string_view name = baseName(path);
    constexpr std::string_view kServer = "server-";
    const std::size_t dash = name.find('-', kServer.size());
    if (!name.starts_with(kServer) || dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto device = hexNumber(name.substr(kServer.size(), dash - kServer.size()));
    const auto inode = hexNumber(name.substr(dash + 1));
    if (!device || !inode) {
        return std::nullopt;
    }
    return PrefixId{*device, *inode};
}

// A Wine server works in its server folder and keeps it open, but loads and saves the registry in
// the prefix folder: at its start, and 30 s after a change (so 30 s after a cold start, for some
// 30 ms), when its working folder is the prefix's.
std::optional<PrefixId> servedPrefix(ProcessSource& source, unsigned long pid) {
    if (const auto prefix = serverFolderPrefix(source.linkPath(pid, "cwd"))) {
        return prefix;
    }
    for (const std::string& descriptor : source.descriptors(pid)) {
        if (const auto prefix = serverFolderPrefix(source.linkPath(pid, "fd/" + descriptor))) {
            return prefix;
        }
    }
    return std::nullopt;
}

// The prefix a Wine process runs in: WINEPREFIX of its environment, else ~/.wine.
std::string prefixPath(ProcessSource& source, unsigned long pid) {
    const std::string environment = source.file(pid, "environ");
    std::string prefix, home;
    for (std::size_t at = 0; at < environment.size();) {
        const std::string_view entry(environment.c_str() + at);
        if (entry.starts_with("WINEPREFIX=")) {
            prefix = entry.substr(11);
        } else if (entry.starts_with("HOME=")) {
            home = entry.substr(5);
        }
        at += entry.size() + 1;
    }
    if (prefix.empty() && !home.empty()) {
        prefix = home + "/.wine";
    }
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    return prefix.empty() || prefix.front() != '/' ? std::string() : prefix;
}

class Search {
  public:
    Search(ProcessSource& source, std::size_t count, const std::vector<std::size_t>& indices)
        : source_(source), count_(count), indices_(indices) {}

    std::vector<Holder> holders() {
        if (count_ == 0) {
            return {};
        }
        std::vector<Named> named;
        std::vector<Server> servers;
        for (const unsigned long pid : source_.processes()) {
            std::vector<std::size_t> held = heldBy(pid);
            if (held.empty() || source_.isOwn(pid)) {
                continue;
            }
            const std::string exe = source_.linkPath(pid, "exe");
            if (isWineServer(exe)) {
                if (const std::optional<PrefixId> prefix = servedPrefix(source_, pid)) {
                    servers.push_back({*prefix, pid, std::move(held)});
                    continue;
                }
            }
            const bool wineOwn =
                isWineProcess(exe) && isWineOwnProgram(source_.file(pid, "cmdline"), true);
            for (const std::size_t folder : held) {
                named.push_back(
                    {{.program = programName(source_, pid), .pid = pid, .folders = {folder}},
                     wineOwn});
            }
        }
        if (!servers.empty()) {
            addServedPrograms(named, servers);
        }
        return chosen(named);
    }

  private:
    struct Server {
        PrefixId prefix;
        unsigned long pid;
        std::vector<std::size_t> folders;
    };
    // A holder of one folder.
    struct Named {
        Holder holder;
        bool wineOwn;
    };

    // Empty for a process without maps: a kernel thread, or one this user may not read, whose
    // links are not read either.
    std::vector<std::size_t> heldBy(unsigned long pid) {
        std::vector<bool> held(count_, false);
        const std::string maps = source_.file(pid, "maps");
        if (maps.empty()) {
            return {};
        }
        live_.push_back(pid);
        source_.markLink(pid, "cwd", held);
        for (const std::string& descriptor : source_.descriptors(pid)) {
            source_.markLink(pid, "fd/" + descriptor, held);
        }
        // A mapped file by the path at the end of its line.
        for (std::size_t at = 0; at < maps.size();) {
            std::size_t end = maps.find('\n', at);
            if (end == std::string::npos) {
                end = maps.size();
            }
            const std::string_view line(maps.data() + at, end - at);
            at = end + 1;
            if (const std::size_t path = line.find(" /"); path != std::string_view::npos) {
                const std::string_view text = line.substr(path + 1);
                if (text.find('\\') == std::string_view::npos) {
                    source_.markMappedBy(pid, text, held);
                } else {
                    // A path that holds a backslash of its own is tried as written too.
                    source_.markMappedBy(pid, unescaped(text), held);
                    source_.markMappedBy(pid, text, held);
                }
            }
        }
        std::vector<std::size_t> folders;
        for (std::size_t at = 0; at < held.size(); ++at) {
            if (held[at]) {
                folders.push_back(indices_[at]);
            }
        }
        return folders;
    }

    // A Wine server holds the files its Windows programs open, without telling for which. Where
    // none of its programs holds the folder itself (by its own descriptor or working folder),
    // each is named as one that may; the server itself only when it serves none.
    void addServedPrograms(std::vector<Named>& named, const std::vector<Server>& servers) {
        struct Client {
            Named named;
            std::size_t server;
        };
        std::vector<Client> clients;
        // A server that serves a switcher (this program, or another that looks or switches under
        // the folder's lock) may hold a set's file for it: then Wine's background programs, which
        // open no player's files, are not named in its stead.
        std::vector<bool> servesSwitcher(servers.size(), false);
        for (const unsigned long pid : live_) {
            if (!isWineProcess(source_.linkPath(pid, "exe"))) {
                continue;
            }
            const std::string prefix = prefixPath(source_, pid);
            const std::string arguments = source_.file(pid, "cmdline");
            const bool switcher = source_.isOwn(pid) || isSwitcher(arguments);
            for (std::size_t server = 0; !prefix.empty() && server < servers.size(); ++server) {
                if (!source_.isPrefix(pid, prefix, servers[server].prefix)) {
                    continue;
                }
                if (switcher) {
                    servesSwitcher[server] = true;
                } else {
                    clients.push_back({{{.program = std::string(baseName(arguments.c_str())),
                                         .pid = pid,
                                         .candidateIn = prefix},
                                        isWineOwnProgram(arguments, false)},
                                       server});
                }
            }
        }
        for (std::size_t server = 0; server < servers.size(); ++server) {
            for (const std::size_t folder : servers[server].folders) {
                const auto heldItself = [&](const Client& client) {
                    return client.server == server &&
                           std::any_of(named.begin(), named.end(), [&](const Named& n) {
                               return !n.wineOwn && n.holder.pid == client.named.holder.pid &&
                                      n.holder.folders.front() == folder;
                           });
                };
                if (std::any_of(clients.begin(), clients.end(), heldItself)) {
                    continue;
                }
                bool served = false;
                for (const Client& client : clients) {
                    if (client.server == server &&
                        !(servesSwitcher[server] && client.named.wineOwn)) {
                        named.push_back(client.named);
                        named.back().holder.folders = {folder};
                        served = true;
                    }
                }
                if (!served && !servesSwitcher[server]) {
                    named.push_back(
                        {{.program = "wineserver", .pid = servers[server].pid, .folders = {folder}},
                         true});
                }
            }
        }
    }

    // Wine's own programs of a folder are named only when no other program holds it. A process
    // named for several folders is named once, with each of them; ascending by pid.
    static std::vector<Holder> chosen(const std::vector<Named>& named) {
        std::vector<Holder> found;
        for (const Named& one : named) {
            const std::size_t folder = one.holder.folders.front();
            if (one.wineOwn && std::any_of(named.begin(), named.end(), [&](const Named& other) {
                    return !other.wineOwn && other.holder.folders.front() == folder;
                })) {
                continue;
            }
            const auto same = std::find_if(found.begin(), found.end(), [&](const Holder& h) {
                return h.pid == one.holder.pid;
            });
            if (same == found.end()) {
                found.push_back(one.holder);
                continue;
            }
            if (std::find(same->folders.begin(), same->folders.end(), folder) ==
                same->folders.end()) {
                same->folders.push_back(folder);
                std::sort(same->folders.begin(), same->folders.end());
            }
            // Named by its own files for one folder, it is no mere candidate.
            if (one.holder.candidateIn.empty()) {
                same->candidateIn.clear();
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
        return found;
    }

    ProcessSource& source_;
    std::size_t count_;
    const std::vector<std::size_t>& indices_;
    std::vector<unsigned long> live_;  // the processes with maps
};

}  // namespace

bool pathInside(std::string_view path, std::string_view folder, char separator) {
    return path.starts_with(folder) &&
           (path.size() == folder.size() || path[folder.size()] == separator);
}

std::vector<Holder> holdersFrom(ProcessSource& source, std::size_t count,
                                const std::vector<std::size_t>& indices) {
    return Search(source, count, indices).holders();
}

}  // namespace platform
