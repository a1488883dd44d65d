// The real file system with the program placed in a host folder, and faults injected on demand.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace testing_host {

class TestFileSystem final : public switching::FileSystem {
  public:
    explicit TestFileSystem(std::string programDirectory)
        : programDirectory_(std::move(programDirectory)) {}

    // Called before every rename with its number (1, 2, ...); a result it returns replaces the
    // real rename. Cancel() is the shell's "success" after the user cancelled: nothing moves.
    std::function<std::optional<switching::RenameResult>(int number, const switching::Path& from,
                                                         const switching::Path& to)>
        renameFault;
    static switching::RenameResult Cancelled() {
        return {switching::RenameResult::Status::Done, {}};
    }
    static switching::RenameResult Failed(std::string reason) {
        return {switching::RenameResult::Status::Failed, std::move(reason)};
    }
    static switching::RenameResult InUse(std::string reason) {
        return {switching::RenameResult::Status::InUse, std::move(reason)};
    }
    static switching::RenameResult TargetExists(std::string reason) {
        return {switching::RenameResult::Status::TargetExists, std::move(reason)};
    }
    // The shell's "success" after it gave the folder another name (as on a name collision): the
    // folder really moves, but to landed.
    static switching::RenameResult MovedTo(const switching::Path& from,
                                           const switching::Path& landed) {
        return real().renameFolder(from, landed, nullptr);
    }
    int renames = 0;

    // Called before every directory test; an answer it returns replaces the real one.
    std::function<std::optional<bool>(const switching::Path& path)> directoryFault;
    // Called before every open; a code it returns is thrown as platform::IoError.
    std::function<std::optional<int>(const switching::Path& path)> openFault;
    // Called before every read of an opened file with its number (1, 2, ...) counted over all
    // files; a code it returns is thrown as platform::IoError instead of reading.
    std::function<std::optional<int>(int number)> readFault;
    int reads = 0;

    switching::Path executablePath() override { return programDirectory_ + "zmieniacz"; }
    bool isDirectory(const switching::Path& path) override {
        if (directoryFault) {
            if (auto injected = directoryFault(path)) {
                return *injected;
            }
        }
        return real().isDirectory(path);
    }
    bool exists(const switching::Path& path) override { return real().exists(path); }
    // Called before every listing; a code it returns is thrown as platform::IoError.
    std::function<std::optional<int>(const switching::Path& directory)> listFault;
    std::vector<switching::Path> listFolder(const switching::Path& directory) override {
        if (listFault) {
            if (auto code = listFault(directory)) {
                throw platform::IoError(*code);
            }
        }
        return real().listFolder(directory);
    }
    std::unique_ptr<switching::InputFile> openForReading(const switching::Path& path) override {
        if (openFault) {
            if (auto code = openFault(path)) {
                throw platform::IoError(*code);
            }
        }
        return std::make_unique<FaultyInputFile>(*this, real().openForReading(path));
    }
    switching::RenameResult renameFolder(const switching::Path& from, const switching::Path& to,
                                         switching::NativeWindow owner) override {
        ++renames;
        if (renameFault) {
            if (auto injected = renameFault(renames, from, to)) {
                return *injected;
            }
        }
        return real().renameFolder(from, to, owner);
    }
    // Windows' shell limit can be tried on any file system.
    std::size_t longestPath = real().longestRenamePath();
    std::size_t longestRenamePath() const override { return longestPath; }
    std::unique_ptr<switching::FolderLock> lockFolder(const switching::Path& directory) override {
        return real().lockFolder(directory);
    }
    switching::Path fromMarkerBytes(std::string_view bytes) override {
        return real().fromMarkerBytes(bytes);
    }
    std::string toUtf8(const switching::Path& path) override { return real().toUtf8(path); }
    // Windows' way of comparing names, tried on a file system that tells every case apart.
    bool ignoreCase = false;
    bool namesIgnoreCase() const override { return ignoreCase; }

  private:
    class FaultyInputFile final : public switching::InputFile {
      public:
        FaultyInputFile(TestFileSystem& owner, std::unique_ptr<switching::InputFile> file)
            : owner_(owner), file_(std::move(file)) {}
        std::size_t read(char* buffer, std::size_t size) override {
            ++owner_.reads;
            if (owner_.readFault) {
                if (auto code = owner_.readFault(owner_.reads)) {
                    throw platform::IoError(*code);
                }
            }
            return file_->read(buffer, size);
        }

      private:
        TestFileSystem& owner_;
        std::unique_ptr<switching::InputFile> file_;
    };

    static switching::FileSystem& real() { return platform::systemFileSystem(); }
    std::string programDirectory_;
};

}  // namespace testing_host
