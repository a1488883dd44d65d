// Where the Linux window finds the host's folder again: the folder it last opened with a texture
// set, kept in one small file under the XDG configuration folder, and the folders where the
// folder chooser starts. Plain functions over the real file system and an environment, so that
// the tests give them folders and variables of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_start.h"

namespace remembered_folder {

// An environment variable's value; empty when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Environment processEnvironment();

// The remembered folder's file: $XDG_CONFIG_HOME/zmieniacz/katalog, or ~/.config/zmieniacz/katalog
// when XDG_CONFIG_HOME is unset, empty or not absolute. Empty when neither gives an absolute
// folder (HOME unset too).
std::optional<std::string> memoryFile(const Environment& environment);

// Whether a folder can be written to the file and read back as it was: absolute, valid UTF-8,
// and free of control characters (a newline would end the line early).
bool isRememberable(std::string_view folder);

// The folder the file names; empty when the file is missing, unreadable, empty, too long, or
// holds anything but one rememberable folder on one line. Whether the folder still exists is
// the caller's question.
std::optional<std::string> recall(const std::string& file);

// Writes folder to the file, creating its folder (mode 0700, as XDG asks); atomically, through a
// temporary file in the same folder renamed over the old one, so that a reader sees the old
// folder or the new one, never a part. False when the folder is not rememberable or any step
// fails; the old file is then left as it was.
bool remember(const std::string& file, std::string_view folder);

// Where the host's folder is likely to lie, in order: every Steam library's steamapps/common
// (the libraries of each Steam installation's libraryfolders.vdf), ~/.wine/drive_c, the home
// folder. Whether each exists is not checked.
std::vector<std::string> chooserStarts(const Environment& environment);

// The first of chooserStarts that is a folder; empty when none is (HOME unset).
std::optional<std::string> chooserStart(const Environment& environment);

// The window's memory over these functions: the file of the environment, the chooser's start.
class XdgMemory final : public program_folder::FolderMemory {
  public:
    explicit XdgMemory(Environment environment) : environment_(std::move(environment)) {}
    std::optional<switching::Path> recall() override;
    void remember(const switching::Path& folder) override;
    std::optional<switching::Path> chooserStart() override;

  private:
    Environment environment_;
};

}  // namespace remembered_folder
