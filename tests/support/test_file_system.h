// The real file system with the program placed in a host folder, and faults injected on demand.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"

namespace testing_host {

class TestFileSystem final : public platform::FileSystem {
  public:
    explicit TestFileSystem(std::string programDirectory)
        : programDirectory_(std::move(programDirectory)) {}

    // Called before every rename with its number (1, 2, ...); a result it returns replaces the
    // real rename. Cancel() is the shell's "success" after the user cancelled: nothing moves.
    std::function<std::optional<platform::RenameResult>(int number, const platform::Path& from,
                                                        const platform::Path& to)>
        renameFault;
    static platform::RenameResult Cancelled() { return {platform::RenameResult::Status::Done, {}}; }
    static platform::RenameResult Failed(std::string reason) {
        return {platform::RenameResult::Status::Failed, std::move(reason)};
    }
    int renames = 0;

    platform::Path executablePath() override { return programDirectory_ + "zmieniacz"; }
    bool isDirectory(const platform::Path& path) override { return real().isDirectory(path); }
    bool exists(const platform::Path& path) override { return real().exists(path); }
    std::unique_ptr<platform::InputFile> openForReading(const platform::Path& path) override {
        return real().openForReading(path);
    }
    platform::RenameResult renameFolder(const platform::Path& from, const platform::Path& to,
                                        platform::NativeWindow owner) override {
        ++renames;
        if (renameFault) {
            if (auto injected = renameFault(renames, from, to)) {
                return *injected;
            }
        }
        return real().renameFolder(from, to, owner);
    }
    platform::Path fromMarkerBytes(std::string_view bytes) override {
        return real().fromMarkerBytes(bytes);
    }
    std::string toUtf8(const platform::Path& path) override { return real().toUtf8(path); }
    bool namesIgnoreCase() const override { return false; }

  private:
    static platform::FileSystem& real() { return platform::systemFileSystem(); }
    std::string programDirectory_;
};

}  // namespace testing_host
