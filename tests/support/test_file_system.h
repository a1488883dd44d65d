// The real file system with the program placed in a host folder, and faults injected on demand.
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace switching {
// A code as a failed expectation shows it: its table and its value.
inline void PrintTo(const SystemCode& code, std::ostream* out) {
    constexpr const char* kSources[] = {"no code", "errno", "Win32", "shell", "own"};
    *out << kSources[static_cast<int>(code.source)] << " " << code.value;
}
}  // namespace switching

namespace testing_host {

// Codes as each platform's file system gives them.
using switching::errnoCode;
using switching::win32Code;

// The words an injected code comes with, as the platform would give them: errno's from the C
// library; for Win32 codes, which only Windows can word, a stand-in.
inline std::string injectedText(const switching::SystemCode& code) {
    switch (code.source) {
        case switching::CodeSource::Errno:
            return std::strerror(code.value);
        case switching::CodeSource::Win32:
            return "Win32 error " + std::to_string(code.value);
        default:
            return {};
    }
}

class TestFileSystem final : public switching::FileSystem {
  public:
    explicit TestFileSystem(std::string programDirectory)
        : programDirectory_(std::move(programDirectory)) {}

    // Called before every rename with its number (1, 2, ...); a result it returns replaces the
    // real rename.
    std::function<std::optional<switching::RenameResult>(int number, const switching::Path& from,
                                                         const switching::Path& to)>
        renameFault;
    // The shell's "success" after the user cancelled in its window: Done, yet nothing moves.
    static switching::RenameResult DoneButNotMoved() {
        return {switching::RenameResult::Status::Done, {}, {}};
    }
    // Cancelled in the shell's window, and said so.
    static switching::RenameResult CancelledByUser() {
        return {switching::RenameResult::Status::Cancelled, {}, {}};
    }
    // Without a code unless given one: the words alone, as from a shell of unknown codes.
    static switching::RenameResult Failed(std::string reason, switching::SystemCode code = {}) {
        return {switching::RenameResult::Status::Failed, code, std::move(reason)};
    }
    static switching::RenameResult InUse(std::string reason,
                                         switching::SystemCode code = win32Code(5)) {
        return {switching::RenameResult::Status::InUse, code, std::move(reason)};
    }
    static switching::RenameResult TargetExists(std::string reason) {
        return {switching::RenameResult::Status::TargetExists, errnoCode(EEXIST),
                std::move(reason)};
    }
    // The shell's "success" after it gave the folder another name (as on a name collision): the
    // folder really moves, but to landed.
    static switching::RenameResult MovedTo(const switching::Path& from,
                                           const switching::Path& landed) {
        return real().renameFolder(from, landed, {});
    }
    int renames = 0;

    // Called before every directory test; an answer it returns replaces the real one.
    std::function<std::optional<bool>(const switching::Path& path)> directoryFault;
    // Called before every open; a code it returns is thrown as switching::FileError.
    std::function<std::optional<switching::SystemCode>(const switching::Path& path)> openFault;
    // Called before every read of an opened file with its number (1, 2, ...) counted over all
    // files; a code it returns is thrown as switching::FileError instead of reading.
    std::function<std::optional<switching::SystemCode>(int number)> readFault;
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
    bool isBrokenLink(const switching::Path& path) override { return real().isBrokenLink(path); }
    // Wine's rename of a link to a folder, which moves the target, tried on this file system:
    // whether the path is such a link.
    std::function<bool(const switching::Path& path)> linkMovedByRename;
    bool renameMovesLinkTarget(const switching::Path& path) override {
        return linkMovedByRename ? linkMovedByRename(path) : real().renameMovesLinkTarget(path);
    }
    // Called before every listing; a code it returns is thrown as switching::FileError.
    std::function<std::optional<switching::SystemCode>(const switching::Path& directory)> listFault;
    // Called before every lock; a code it returns is thrown as switching::FileError.
    std::function<std::optional<switching::SystemCode>(const switching::Path& directory)> lockFault;
    std::vector<switching::Path> listFolder(const switching::Path& directory) override {
        if (listFault) {
            if (auto code = listFault(directory)) {
                throw switching::FileError(switching::FileOperation::ListFolder, directory, *code,
                                           injectedText(*code));
            }
        }
        return real().listFolder(directory);
    }
    std::unique_ptr<switching::InputFile> openForReading(const switching::Path& path) override {
        if (openFault) {
            if (auto code = openFault(path)) {
                throw switching::FileError(switching::FileOperation::ReadMarker, path, *code,
                                           injectedText(*code));
            }
        }
        return std::make_unique<FaultyInputFile>(*this, real().openForReading(path), path);
    }
    switching::RenameResult renameFolder(const switching::Path& from, const switching::Path& to,
                                         const switching::RenameWindows& windows) override {
        ++renames;
        if (renameFault) {
            if (auto injected = renameFault(renames, from, to)) {
                return *injected;
            }
        }
        return real().renameFolder(from, to, windows);
    }
    // Windows' shell limit can be tried on any file system.
    std::size_t longestPath = real().longestRenamePath();
    std::size_t longestRenamePath() const override { return longestPath; }
    std::unique_ptr<switching::FolderLock> lockFolder(const switching::Path& directory,
                                                      switching::FolderUse use) override {
        if (lockFault) {
            if (auto code = lockFault(directory)) {
                throw switching::FileError(switching::FileOperation::LockFolder, directory, *code,
                                           injectedText(*code));
            }
        }
        auto lock = real().lockFolder(directory, use);
        if (lock && whileLocked) {
            whileLocked(use);
        }
        return lock;
    }
    // Called while a lock that lockFolder took is held, before it is handed out.
    std::function<void(switching::FolderUse use)> whileLocked;
    // Called for every question of who holds folders; an answer it returns replaces the
    // system's, which no test folder has.
    std::function<std::optional<std::vector<switching::Holder>>(
        const std::vector<switching::Path>& folders)>
        holdersFault;
    std::vector<switching::Path> askedHolders;  // the folders of the last question
    std::vector<switching::Holder> programsHolding(
        const std::vector<switching::Path>& folders) override {
        askedHolders = folders;
        if (holdersFault) {
            if (auto injected = holdersFault(folders)) {
                return *injected;
            }
        }
        return real().programsHolding(folders);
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
        FaultyInputFile(TestFileSystem& owner, std::unique_ptr<switching::InputFile> file,
                        switching::Path path)
            : owner_(owner), file_(std::move(file)), path_(std::move(path)) {}
        std::size_t read(char* buffer, std::size_t size) override {
            ++owner_.reads;
            if (owner_.readFault) {
                if (auto code = owner_.readFault(owner_.reads)) {
                    throw switching::FileError(switching::FileOperation::ReadMarker, path_, *code,
                                               injectedText(*code));
                }
            }
            return file_->read(buffer, size);
        }

      private:
        TestFileSystem& owner_;
        std::unique_ptr<switching::InputFile> file_;
        switching::Path path_;
    };

    static switching::FileSystem& real() { return platform::systemFileSystem(); }
    std::string programDirectory_;
};

}  // namespace testing_host
