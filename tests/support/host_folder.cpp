#include "tests/support/host_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files/files.h"

namespace testing_host {
namespace fs = std::filesystem;

namespace {
constexpr const char* kTextureFile = "tekstura.dds";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}
}  // namespace

HostFolder::HostFolder() {
    std::string pattern = (fs::temp_directory_path() / "zmieniacz-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
}

HostFolder::~HostFolder() {
    std::error_code ignored;
    // The lock file that locking the folder made, while the folder still has its inode: no other
    // folder can have that file yet.
    try {
        fs::remove(platform::lockFilePath(root_.string()), ignored);
    } catch (const switching::FileError&) {
        // No folder or no lock folder: no lock file either.
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

void HostFolder::addSet(const std::string& folder, const std::string& markerBytes,
                        const std::string& setName) {
    fs::create_directory(root_ / folder);
    writeAll(root_ / folder / kTextureFile, setName);
    writeMarker(folder, markerBytes);
}

void HostFolder::addFile(const std::string& name, const std::string& bytes) {
    writeAll(root_ / name, bytes);
}

void HostFolder::writeMarker(const std::string& folder, const std::string& markerBytes) {
    writeAll(root_ / folder / "!dontremove.txt", markerBytes);
}

void HostFolder::removeMarker(const std::string& folder) {
    fs::remove(root_ / folder / "!dontremove.txt");
}

std::map<std::string, std::string> HostFolder::tree() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(root_)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory()) {
            entries[name] = "file";
        } else if (fs::exists(entry.path() / kTextureFile)) {
            const fs::path marker = entry.path() / "!dontremove.txt";
            entries[name] = set(readAll(entry.path() / kTextureFile),
                                fs::exists(marker) ? readAll(marker) : "<no marker>");
        } else {
            entries[name] = "dir";
        }
    }
    return entries;
}

std::string set(const std::string& name, const std::string& marker) {
    return name + "|" + marker;
}

}  // namespace testing_host
