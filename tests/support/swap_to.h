// A swap of a host folder's sets as the front ends run it, on the test file system.
#pragma once

#include <chrono>
#include <string>

#include "switching/swap.h"
#include "tests/support/host_folder.h"
#include "tests/support/test_file_system.h"

namespace testing_host {

// A swap of the host's sets to key, with no one to ask unless confirm is given.
inline switching::SwapResult swapTo(
    TestFileSystem& files, const HostFolder& host, const std::string& key,
    std::chrono::milliseconds looksPatience = switching::kLooksPatience,
    switching::ConfirmFunction confirm = {}) {
    const switching::SwapRequest request{
        .programDirectory = host.programDirectory(),
        .chosenKey = key,
        .rename = [&files](const switching::Path& from,
                           const switching::Path& to) { return files.renameFolder(from, to, {}); },
        .confirm = std::move(confirm),
        .looksPatience = looksPatience,
    };
    return switching::switchSeason(files, request);
}

}  // namespace testing_host
