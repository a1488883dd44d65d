#include "app/window_start.h"

namespace program_folder {
namespace {

constexpr int kWrongUsage = 2;
constexpr int kFailed = 1;

constexpr std::string_view kChooserTitle =
    "Wskaż katalog symulatora: ten, w którym leży folder textures";

}  // namespace

WindowStart windowFolder(platform::Application& application, switching::FileSystem& files,
                         const std::vector<switching::Path>& arguments, bool askWithoutSet) {
    if (arguments.size() > 1) {
        application.reportFailure(
            "Za dużo argumentów. Podaj co najwyżej jeden: katalog symulatora, w którym leży "
            "folder textures");
        return {std::nullopt, kWrongUsage};
    }
    try {
        if (!arguments.empty()) {
            return {resolve(files, arguments.front()), 0, true};
        }
        const switching::Path own = resolve(files, std::nullopt);
        if (!askWithoutSet || holdsTextureSet(files, own)) {
            return {own};
        }
        const std::optional<switching::Path> chosen = application.chooseFolder(kChooserTitle);
        if (!chosen) {
            return {std::nullopt, 0};
        }
        return {resolve(files, chosen), 0, true};
    } catch (const std::exception& failure) {
        application.reportFailure(failure.what());
    }
    return {std::nullopt, kFailed};
}

}  // namespace program_folder
