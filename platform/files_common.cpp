#include "platform/files.h"

namespace platform {

std::string ioErrorMessage(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

IoError::IoError(int code) : std::runtime_error(ioErrorMessage(code)), code_(code) {}
IoError::IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

IoError notARegularFile(const std::string& utf8Path) {
    return IoError(5, "Nie można odczytać " + utf8Path + ": to nie jest zwykły plik");
}

namespace {
std::size_t fileNameStart(const Path& path) {
    const PathChar kDriveColon = kSeparator == PathChar('\\') ? PathChar(':') : kSeparator;
    const std::size_t last = path.find_last_of(Path{kSeparator, kDriveColon});
    return last == Path::npos ? 0 : last + 1;
}
}  // namespace

Path directoryOf(const Path& path) {
    return path.substr(0, fileNameStart(path));
}

Path fileNameOf(const Path& path) {
    return path.substr(fileNameStart(path));
}

Path asciiPath(std::string_view ascii) {
    return Path(ascii.begin(), ascii.end());
}

}  // namespace platform
