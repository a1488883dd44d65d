#include "app/remembered_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/common/descriptor_posix.h"
#include "platform/files/files.h"
#include "switching/season_name.h"

namespace remembered_folder {
namespace {

constexpr std::string_view kFolderName = "zmieniacz";
constexpr std::string_view kFileName = "katalog";
// A path longer than Linux's PATH_MAX cannot be opened anyway; a file longer than this is not
// ours.
constexpr std::size_t kMostBytes = 4096;
// libraryfolders.vdf lists a few libraries; a bigger file is read up to this much.
constexpr std::size_t kMostLibraryBytes = 1 << 20;

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::optional<std::string> absoluteVariable(const Environment& environment, std::string_view name) {
    std::optional<std::string> value = environment(name);
    if (!value || !isAbsolute(*value)) {
        return std::nullopt;
    }
    return value;
}

std::string joined(std::string folder, std::string_view name) {
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder.append(name);
}

// Well-formed UTF-8 is the text that escapedText leaves as it is: it escapes every byte of a
// stray continuation, an overlong form, a surrogate or anything past U+10FFFF.
bool isUtf8(std::string_view text) {
    return switching::escapedText(text) == text;
}

// At most limit bytes of a regular file; empty when it cannot be read. The file system opens
// nothing else, so a named pipe put in the file's place cannot stall the window's start.
std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    try {
        const std::unique_ptr<switching::InputFile> file =
            platform::systemFileSystem().openForReading(path);
        std::string content;
        std::array<char, 4096> block;
        while (content.size() <= limit) {
            const std::size_t count = file->read(block.data(), block.size());
            if (count == 0) {
                break;
            }
            content.append(block.data(), count);
        }
        return content;
    } catch (const switching::FileError&) {
        return std::nullopt;
    }
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// The folder and every missing folder above it, the new ones with mode 0700.
bool makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The values of every "path" key of a Steam libraryfolders.vdf, in order; the format's quoted
// strings escape a backslash and a quote with a backslash.
std::vector<std::string> libraryPaths(std::string_view vdf) {
    std::vector<std::string> strings;
    for (std::size_t at = 0; at < vdf.size(); ++at) {
        if (vdf[at] != '"') {
            continue;
        }
        std::string text;
        for (++at; at < vdf.size() && vdf[at] != '"'; ++at) {
            if (vdf[at] == '\\' && at + 1 < vdf.size()) {
                ++at;
            }
            text += vdf[at];
        }
        strings.push_back(std::move(text));
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
        if (strings[i] == "path" && isAbsolute(strings[i + 1])) {
            paths.push_back(strings[i + 1]);
            ++i;
        }
    }
    return paths;
}

}  // namespace

Environment processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

std::optional<std::string> memoryFile(const Environment& environment) {
    std::optional<std::string> config = absoluteVariable(environment, "XDG_CONFIG_HOME");
    if (!config) {
        const std::optional<std::string> home = absoluteVariable(environment, "HOME");
        if (!home) {
            return std::nullopt;
        }
        config = joined(*home, ".config");
    }
    return joined(joined(*config, kFolderName), kFileName);
}

bool isRememberable(std::string_view folder) {
    if (!isAbsolute(folder) || folder.size() > kMostBytes || !isUtf8(folder)) {
        return false;
    }
    for (const char c : folder) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> recall(const std::string& file) {
    std::optional<std::string> content = readFile(file, kMostBytes + 1);
    if (!content || content->empty() || content->size() > kMostBytes + 1) {
        return std::nullopt;
    }
    if (content->back() == '\n') {
        content->pop_back();
    }
    if (!isRememberable(*content)) {
        return std::nullopt;
    }
    return content;
}

bool remember(const std::string& file, std::string_view folder) {
    const std::size_t slash = file.find_last_of('/');
    if (!isRememberable(folder) || slash == std::string::npos || slash == 0 ||
        !makeFolders(file.substr(0, slash))) {
        return false;
    }
    std::string temporary = file + ".XXXXXX";
    platform::Descriptor written(::mkostemp(temporary.data(), O_CLOEXEC));
    if (written.get() < 0) {
        return false;
    }
    const bool done = writeAll(written.get(), std::string(folder) + '\n') &&
                      ::fsync(written.get()) == 0 && written.close() &&
                      ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
    }
    return done;
}

std::vector<std::string> chooserStarts(const Environment& environment) {
    const std::optional<std::string> home = absoluteVariable(environment, "HOME");
    std::vector<std::string> steams;
    if (std::optional<std::string> data = absoluteVariable(environment, "XDG_DATA_HOME")) {
        steams.push_back(joined(*data, "Steam"));
    }
    if (home) {
        steams.push_back(joined(*home, ".local/share/Steam"));
        // Debian's steam installer, and the link every installation leaves.
        steams.push_back(joined(*home, ".steam/debian-installation"));
        steams.push_back(joined(*home, ".steam/steam"));
        steams.push_back(joined(*home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"));
    }

    std::vector<std::string> starts;
    const auto add = [&starts](std::string folder) {
        for (const std::string& known : starts) {
            if (known == folder) {
                return;
            }
        }
        starts.push_back(std::move(folder));
    };
    for (const std::string& steam : steams) {
        add(joined(steam, "steamapps/common"));
        for (const char* list : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            if (const std::optional<std::string> vdf =
                    readFile(joined(steam, list), kMostLibraryBytes)) {
                for (const std::string& library : libraryPaths(*vdf)) {
                    add(joined(library, "steamapps/common"));
                }
            }
        }
    }
    if (home) {
        add(joined(*home, ".wine/drive_c"));
        add(*home);
    }
    return starts;
}

std::optional<std::string> chooserStart(const Environment& environment) {
    for (const std::string& start : chooserStarts(environment)) {
        if (platform::systemFileSystem().isDirectory(start)) {
            return start;
        }
    }
    return std::nullopt;
}

std::optional<switching::Path> XdgMemory::recall() {
    const std::optional<std::string> file = memoryFile(environment_);
    return file ? remembered_folder::recall(*file) : std::nullopt;
}

void XdgMemory::remember(const switching::Path& folder) {
    std::string shown = folder;
    // Kept as the folder chosen, without the separator the window works with.
    if (shown.size() > 1 && shown.back() == '/') {
        shown.pop_back();
    }
    if (const std::optional<std::string> file = memoryFile(environment_)) {
        remembered_folder::remember(*file, shown);
    }
}

std::optional<switching::Path> XdgMemory::chooserStart() {
    return remembered_folder::chooserStart(environment_);
}

}  // namespace remembered_folder
