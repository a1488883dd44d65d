#include "switching/file_system.h"

#include <thread>

namespace switching {
namespace {

class FileConditionCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "zmieniacz"; }
    std::string message(int condition) const override {
        switch (static_cast<FileCondition>(condition)) {
            case FileCondition::NotARegularFile:
                return "not a regular file";
            case FileCondition::NotAFolder:
                return "not a folder";
        }
        return "condition " + std::to_string(condition);
    }
};

// The core cannot ask Windows for the words; the platform puts them into FileError.
class Win32Category final : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override { return "Win32 error " + std::to_string(code); }
};

class ShellCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "shell"; }
    std::string message(int code) const override { return "shell error " + std::to_string(code); }
};

std::size_t fileNameStart(const Path& path) {
    const PathChar kDriveColon = kSeparator == PathChar('\\') ? PathChar(':') : kSeparator;
    const std::size_t last = path.find_last_of(Path{kSeparator, kDriveColon});
    return last == Path::npos ? 0 : last + 1;
}

}  // namespace

const std::error_category& fileConditionCategory() {
    static const FileConditionCategory category;
    return category;
}

std::error_code make_error_code(FileCondition condition) {
    return {static_cast<int>(condition), fileConditionCategory()};
}

const std::error_category& win32Category() {
    static const Win32Category category;
    return category;
}

const std::error_category& shellCategory() {
    static const ShellCategory category;
    return category;
}

FileError::FileError(FileOperation operation, Path path, std::error_code code,
                     std::string systemText)
    : operation_(operation),
      path_(std::move(path)),
      code_(code),
      systemText_(std::move(systemText)) {}

FileError notARegularFile(const Path& path) {
    const std::error_code code = FileCondition::NotARegularFile;
    return FileError(FileOperation::ReadMarker, path, code, code.message());
}

bool isNotFound(const std::error_code& code) {
    if (code.category() == win32Category()) {
        // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
        return code.value() == 2 || code.value() == 3;
    }
    return code == std::errc::no_such_file_or_directory;
}

Path directoryOf(const Path& path) {
    return path.substr(0, fileNameStart(path));
}

Path fileNameOf(const Path& path) {
    return path.substr(fileNameStart(path));
}

Path asciiPath(std::string_view ascii) {
    return Path(ascii.begin(), ascii.end());
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds patience) {
    // Short enough that a switch hardly notices the looks it waits out.
    constexpr std::chrono::milliseconds kPoll{5};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (ready()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace switching
