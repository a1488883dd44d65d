// The shared reading of the process table over /proc as a Wine prefix shows it: who is named for
// a file that a Wine server holds for its Windows programs. The states are the ones /proc showed
// around a real server (tests/console holds a set through one for real).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/processes/process_table.h"

namespace {

using switching::Holder;
using namespace std::string_literals;

const std::string kSet = "/gry/host/textures_lato";
const std::string kOtherSet = "/gry/drugi host/textures_lato";  // asked about second, if at all
const std::string kPrefix = "/home/gracz/.wine";
constexpr unsigned long long kPrefixInode = 0x51e05b;
const std::string kServerFolder = "/tmp/.wine-1000/server-fe00-51e05b";

struct Process {
    std::string exe{}, cwd{}, cmdline{}, environ{};
    std::vector<std::pair<std::string, std::string>> descriptors{};  // name, what it names
};

// /proc as a table: each process maps something (a kernel thread would not), every path is the
// Unix one, and a prefix is known by its folder's inode.
class TableSource final : public platform::ProcessSource {
  public:
    explicit TableSource(std::map<unsigned long, Process> table) : table_(std::move(table)) {}

    std::vector<unsigned long> processes() override {
        std::vector<unsigned long> pids;
        for (const auto& [pid, process] : table_) {
            pids.push_back(pid);
        }
        return pids;
    }
    bool isOwn(unsigned long) override { return false; }
    std::string file(unsigned long pid, std::string_view name) override {
        const Process& process = table_.at(pid);
        return name == "cmdline"   ? process.cmdline
               : name == "environ" ? process.environ
               : name == "maps"    ? "00400000-00401000 r--p 00000000 fe:00 1 " + process.exe + "\n"
                                   : std::string();
    }
    std::vector<std::string> descriptors(unsigned long pid) override {
        std::vector<std::string> names;
        for (const auto& [name, path] : table_.at(pid).descriptors) {
            names.push_back(name);
        }
        return names;
    }
    std::string linkPath(unsigned long pid, std::string_view name) override {
        const Process& process = table_.at(pid);
        if (name == "exe" || name == "cwd") {
            return name == "exe" ? process.exe : process.cwd;
        }
        for (const auto& [descriptor, path] : process.descriptors) {
            if (name == "fd/" + descriptor) {
                return path;
            }
        }
        return {};
    }
    void markLink(unsigned long pid, std::string_view name, std::vector<bool>& held) override {
        markMapped(linkPath(pid, name), held);
    }
    void markMapped(std::string_view path, std::vector<bool>& held) override {
        for (std::size_t at = 0; at < held.size(); ++at) {
            held[at] = held[at] || platform::pathInside(path, at == 0 ? kSet : kOtherSet, '/');
        }
    }
    bool isPrefix(unsigned long, const std::string& prefix,
                  const platform::PrefixId& server) override {
        return prefix == kPrefix && server.inode == kPrefixInode;
    }

  private:
    std::map<unsigned long, Process> table_;
};

const std::string kEnvironment = "HOME=/home/gracz\0WINEPREFIX="s + kPrefix + "\0"s;

// A player's program holding a file of the set through its warm server, beside Wine's services.
std::map<unsigned long, Process> servedHolder() {
    return {
        {900,
         {.exe = "/usr/lib/wine/wineserver64",
          .cwd = kServerFolder,
          .cmdline = "/usr/lib/wine/wineserver64\0-p0\0"s,
          .environ = kEnvironment,
          .descriptors = {{"3", kPrefix},
                          {"4", kServerFolder},
                          {"5", kServerFolder + "/lock"},
                          {"225", kSet + "/!dontremove.txt"}}}},
        {950,
         {.exe = "/usr/lib/wine/wine64",
          .cwd = kPrefix + "/drive_c/windows",
          .cmdline = "C:\\windows\\system32\\services.exe\0"s,
          .environ = kEnvironment}},
        {1200,
         {.exe = "/usr/lib/wine/wine",
          .cwd = "/home/gracz",
          .cmdline = "build/windows/file_holder.exe\0Z:\\gry\\x\0"s,
          .environ = kEnvironment}},
    };
}

// "wine cmd": the loader's start.exe, which started cmd.exe and waits for it (its command line
// cut to the length of the loader's own).
const Process kLauncher{.exe = "/usr/lib/wine/wine",
                        .cwd = "/home/gracz",
                        .cmdline = "start.exe\0/exec\0\0\0\0\0\0\0"s,
                        .environ = kEnvironment};

struct Case {
    const char* name;
    std::function<void(std::map<unsigned long, Process>&)> change;
    std::vector<Holder> named;
    std::size_t folders = 1;  // kSet, and kOtherSet with 2
};

const Holder kFileHolder{
    .program = "file_holder.exe", .pid = 1200, .folders = {0}, .candidateIn = kPrefix};
const Holder kOwnFileHolder{.program = "file_holder.exe", .pid = 1200, .folders = {0}};

// A second host, in the same prefix, with a holder of its own.
void addSecondHost(std::map<unsigned long, Process>& table) {
    table.emplace(1300, Process{.exe = "/usr/lib/wine/wine",
                                .cwd = "/home/gracz",
                                .cmdline = "C:\\gry\\symulator.exe\0"s,
                                .environ = kEnvironment});
    table.at(900).descriptors.push_back({"226", kOtherSet + "/trawa.dds"});
}

TEST(ServedPrograms, NameTheWindowsProgramsOfTheHoldingServer) {
    const std::vector<Case> cases = {
        {"a warm server in its server folder", [](auto&) {}, {kFileHolder}},
        {"a server saving the registry in the prefix folder, 30 s after its cold start",
         [](auto& table) { table.at(900).cwd = kPrefix; },
         {kFileHolder}},
        {"beside a program started through Wine's start.exe (\"wine cmd\")",
         [](auto& table) { table.emplace(1100, kLauncher); },
         {kFileHolder}},
        {"serving only Wine's own programs",
         [](auto& table) {
             table.erase(1200);
             table.emplace(1100, kLauncher);
         },
         {{.program = "services.exe", .pid = 950, .folders = {0}, .candidateIn = kPrefix},
          {.program = "start.exe", .pid = 1100, .folders = {0}, .candidateIn = kPrefix}}},
        {"serving another prefix",
         [](auto& table) {
             table.at(900).cwd = "/tmp/.wine-1000/server-fe00-77";
             table.at(900).descriptors.at(1).second = table.at(900).cwd;
         },
         {{.program = "wineserver", .pid = 900, .folders = {0}}}},
        // Its own files tell: no other program of the prefix is named.
        {"a Windows program working in the set itself",
         [](auto& table) {
             table.at(1200).cwd = kSet;
             table.emplace(1300, Process{.exe = "/usr/lib/wine/wine",
                                         .cwd = "/home/gracz",
                                         .cmdline = "C:\\gry\\inny.exe\0"s,
                                         .environ = kEnvironment});
         },
         {kOwnFileHolder}},
        {"a Windows program that has read its file, which it holds itself then",
         [](auto& table) {
             table.at(1200).descriptors = {{"7", kSet + "/!dontremove.txt"}};
         },
         {kOwnFileHolder}},
        // "wine cmd" in the set: the loader's start.exe, cmd.exe and its conhost.exe all work
        // there (Wine starts each in its parent's folder), and the server holds it for cmd.
        {"cmd working in the set",
         [](auto& table) {
             Process launcher = kLauncher;
             launcher.cwd = kSet;
             table.emplace(1100, launcher);
             table.emplace(1101, Process{.exe = "/usr/lib/wine/wine64",
                                         .cwd = kSet,
                                         .cmdline = "C:\\windows\\system32\\cmd.exe\0"s,
                                         .environ = kEnvironment});
             table.emplace(1102, Process{.exe = "/usr/lib/wine/wine64",
                                         .cwd = kSet,
                                         .cmdline = "C:\\windows\\system32\\conhost.exe\0"
                                                    "--unix\0"s,
                                         .environ = kEnvironment});
             table.at(900).descriptors.at(3).second = kSet;
         },
         {{.program = "cmd.exe", .pid = 1101, .folders = {0}}}},
        {"beside a cmd.exe of the prefix working elsewhere",
         [](auto& table) {
             table.emplace(1101, Process{.exe = "/usr/lib/wine/wine64",
                                         .cwd = "/home/gracz",
                                         .cmdline = "C:\\windows\\system32\\cmd.exe\0"s,
                                         .environ = kEnvironment});
         },
         {kFileHolder}},
        {"beside a Zmieniacz.exe of the prefix, at another host folder",
         [](auto& table) {
             table.emplace(1600, Process{.exe = "/usr/lib/wine/wine",
                                         .cwd = "/gry/inny host",
                                         .cmdline = "Z:\\gry\\inny host\\Zmieniacz.exe\0"s,
                                         .environ = kEnvironment});
         },
         {kFileHolder}},
        // Another zmien.exe of the prefix reading a marker: the server's file may be its own.
        {"serving Wine's own programs and a zmien.exe that looks",
         [](auto& table) {
             table.erase(1200);
             table.emplace(1600, Process{.exe = "/usr/lib/wine/wine",
                                         .cwd = "/gry/host",
                                         .cmdline = "Z:\\gry\\host\\zmien.exe\0stan\0"s,
                                         .environ = kEnvironment});
         },
         {}},
        {"a Linux program and Wine's own working in the set, the server holding a file",
         [](auto& table) {
             table.at(950).cwd = kSet;
             table.emplace(1500, Process{.exe = "/usr/bin/bash", .cwd = kSet + "/trawa"});
         },
         {kFileHolder, {.program = "bash", .pid = 1500, .folders = {0}}}},
        {"two hosts of one prefix, each holding its own set's file itself",
         [](auto& table) {
             addSecondHost(table);
             table.at(1200).descriptors = {{"7", kSet + "/!dontremove.txt"}};
             table.at(1300).descriptors = {{"9", kOtherSet + "/trawa.dds"}};
         },
         {{.program = "file_holder.exe", .pid = 1200, .folders = {0}},
          {.program = "symulator.exe", .pid = 1300, .folders = {1}}},
         2},
        {"two hosts of one prefix, only the server holding their files",
         addSecondHost,
         {{.program = "file_holder.exe", .pid = 1200, .folders = {0, 1}, .candidateIn = kPrefix},
          {.program = "symulator.exe", .pid = 1300, .folders = {0, 1}, .candidateIn = kPrefix}},
         2},
        // A program replaced or removed while it runs: its exe link says so after its path.
        {"a Linux program whose file was deleted",
         [](auto& table) {
             table.emplace(1400, Process{.exe = "/opt/symulator/symulator (deleted)", .cwd = kSet});
         },
         {kFileHolder, {.program = "symulator", .pid = 1400, .folders = {0}}}},
    };
    for (const Case& test : cases) {
        std::map<unsigned long, Process> table = servedHolder();
        test.change(table);
        TableSource source(std::move(table));
        std::vector<std::size_t> indices;
        for (std::size_t at = 0; at < test.folders; ++at) {
            indices.push_back(at);
        }
        EXPECT_EQ(platform::holdersFrom(source, test.folders, indices), test.named) << test.name;
    }
}

}  // namespace
