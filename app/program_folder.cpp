#include "app/program_folder.h"

#include "switching/seasons.h"

namespace program_folder {
namespace {

constexpr int kWrongUsage = 2;
constexpr int kFailed = 1;

constexpr std::string_view kChooserTitle =
    "Wskaż katalog symulatora: ten, w którym leży folder textures";

}  // namespace

platform::Path resolve(platform::FileSystem& files, const std::optional<platform::Path>& named) {
    if (!named) {
        return platform::directoryOf(files.executablePath());
    }
    const std::string shownName = files.toUtf8(*named);
    platform::Path directory;
    try {
        directory = platform::absolutePath(*named);
    } catch (const platform::IoError& failure) {
        if (failure.code() == 2 || failure.code() == 3) {
            throw FolderError("Nie ma katalogu " + shownName);
        }
        throw FolderError("Nie można otworzyć katalogu " + shownName + ": " + failure.what());
    }
    if (!files.isDirectory(directory)) {
        const std::string shown = files.toUtf8(directory);
        throw FolderError(files.exists(directory) ? shown + " nie jest katalogiem"
                                                  : "Nie ma katalogu " + shown);
    }
    if (directory.back() != platform::kSeparator) {
        directory += platform::kSeparator;
    }
    return directory;
}

bool holdsTextureSet(platform::FileSystem& files, const platform::Path& directory) {
    std::vector<platform::Path> names;
    try {
        names = files.listFolder(directory);
    } catch (const platform::IoError&) {
        // A folder that cannot be read holds nothing the program could switch.
        return false;
    }
    const platform::Path active = platform::asciiPath(switching::kActiveFolder);
    const platform::Path parked = platform::asciiPath(switching::kParkedPrefix);
    for (const platform::Path& name : names) {
        if ((name == active || name.starts_with(parked)) && files.isDirectory(directory + name)) {
            return true;
        }
    }
    return false;
}

WindowStart windowFolder(platform::Application& application, platform::FileSystem& files,
                         const std::vector<platform::Path>& arguments, bool askWithoutSet) {
    if (arguments.size() > 1) {
        application.reportFailure(
            "Za dużo argumentów. Podaj co najwyżej jeden: katalog symulatora, w którym leży "
            "folder textures");
        return {std::nullopt, kWrongUsage};
    }
    try {
        if (!arguments.empty()) {
            return {resolve(files, arguments.front())};
        }
        const platform::Path own = resolve(files, std::nullopt);
        if (!askWithoutSet || holdsTextureSet(files, own)) {
            return {own};
        }
        const std::optional<platform::Path> chosen = application.chooseFolder(kChooserTitle);
        if (!chosen) {
            return {std::nullopt, 0};
        }
        return {resolve(files, chosen)};
    } catch (const std::exception& failure) {
        application.reportFailure(failure.what());
    }
    return {std::nullopt, kFailed};
}

}  // namespace program_folder
