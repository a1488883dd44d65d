// A host folder in a fresh temporary directory, with texture sets whose identity survives renames.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testing_host {

class HostFolder {
  public:
    HostFolder();
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The directory as the program sees it, ending with the separator.
    std::string programDirectory() const { return root_.string() + "/"; }

    // A set folder holding a marker with the given bytes and a texture file naming the set.
    void addSet(const std::string& folder, const std::string& markerBytes, const std::string& set);
    void addFile(const std::string& name, const std::string& bytes = "");
    void writeMarker(const std::string& folder, const std::string& markerBytes);
    void removeMarker(const std::string& folder);

    // Every entry of the folder: a set folder maps to "<set>|<marker bytes>", any other folder to
    // "dir", a file to "file".
    std::map<std::string, std::string> tree() const;

  private:
    std::filesystem::path root_;
};

// "set|marker" as tree() shows a set folder.
std::string set(const std::string& name, const std::string& marker);

}  // namespace testing_host
