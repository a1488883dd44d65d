#include "platform/files/folder_lock_file.h"

namespace platform::folder_lock_file {

std::string fileName(std::uint64_t inode) {
    std::string name(16, '0');
    for (std::size_t digit = name.size(); digit-- > 0; inode >>= 4) {
        name[digit] = "0123456789abcdef"[inode & 0xFu];
    }
    return name;
}

std::string temporaryFolder(std::uint32_t uid, int index) {
    std::string folder = "/tmp/zmieniacz-" + std::to_string(uid);
    if (index > 0) {
        folder += "-" + std::to_string(index);
    }
    return folder;
}

std::string lockFolder(std::string_view runtime, std::uint32_t uid,
                       const std::function<bool(const std::string&)>& trustedRuntime,
                       const std::function<bool(const std::string&)>& ownFolder) {
    // Either world resolves the path to compare it: a trailing separator would not match.
    while (runtime.size() > 1 && runtime.ends_with('/')) {
        runtime.remove_suffix(1);
    }
    if (runtime.starts_with('/')) {
        const std::string trusted(runtime);
        const std::string folder = trusted + "/" + kRuntimeFolder;
        if (trustedRuntime(trusted) && ownFolder(folder)) {
            return folder;
        }
    }
    for (int index = 0; index < kTemporaryFolders; ++index) {
        std::string folder = temporaryFolder(uid, index);
        if (ownFolder(folder)) {
            return folder;
        }
    }
    return {};
}

}  // namespace platform::folder_lock_file
