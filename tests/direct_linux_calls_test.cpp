// When the Windows programs under Wine make Linux's calls themselves, and when they read /proc
// through drive Z: instead.
#include <gtest/gtest.h>

#include "platform/processes/direct_linux_calls.h"

namespace {

using platform::WineHost;

constexpr std::string_view kBuild = "wine-8.0 (Debian 8.0~repack-4)";

struct Row {
    WineHost host;
    bool direct;
};

TEST(DirectLinuxCalls, OnlyWhereWineDoesNotTrapThem) {
    const Row rows[] = {
        {{"8.0", kBuild, "Linux", true, ""}, true},
        {{"8.0.2", kBuild, "Linux", true, ""}, true},
        {{"11.4", kBuild, "Linux", true, ""}, true},
        {{"11.0-rc3", kBuild, "Linux", true, ""}, true},
        {{"10.20 (Staging)", kBuild, "Linux", true, ""}, true},
        {{"1.8.7", kBuild, "Linux", true, ""}, true},
        // Syscall user dispatch from 11.5 on.
        {{"11.5", kBuild, "Linux", true, ""}, false},
        {{"11.5-rc1", kBuild, "Linux", true, ""}, false},
        {{"11.10", kBuild, "Linux", true, ""}, false},
        {{"12.0", kBuild, "Linux", true, ""}, false},
        {{"100.0", kBuild, "Linux", true, ""}, false},
        // Proton dispatches them whatever its Wine's version.
        {{"9.0", "wine-9.0-proton-9.0-4", "Linux", true, ""}, false},
        {{"8.0", "GE-Proton8-26", "Linux", true, ""}, false},
        {{"7.0", "wine-7.0 (PROTON experimental)", "Linux", true, ""}, false},
        // A version or build that cannot be read is not trusted.
        {{"", kBuild, "Linux", true, ""}, false},
        {{"11", kBuild, "Linux", true, ""}, false},
        {{"eleven.0", kBuild, "Linux", true, ""}, false},
        {{".5", kBuild, "Linux", true, ""}, false},
        {{"8.", kBuild, "Linux", true, ""}, false},
        {{"8.0", "", "Linux", true, ""}, false},
        // Linux's calls on Linux's x86 alone.
        {{"8.0", kBuild, "Darwin", true, ""}, false},
        {{"8.0", kBuild, "FreeBSD", true, ""}, false},
        {{"8.0", kBuild, "", true, ""}, false},
        {{"8.0", kBuild, "Linux", false, ""}, false},
        // The diagnostic switch.
        {{"8.0", kBuild, "Linux", true, "1"}, false},
        {{"8.0", kBuild, "Linux", true, "0"}, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(platform::directLinuxCalls(row.host), row.direct)
            << row.host.version << " / " << row.host.buildId << " / " << row.host.system << " / "
            << row.host.x86 << " / " << row.host.throughDriveZ;
    }
}

}  // namespace
