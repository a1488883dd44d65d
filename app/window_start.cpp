#include "app/window_start.h"

#include "window/texts.h"

namespace program_folder {
namespace {

constexpr int kWrongUsage = 2;
constexpr int kFailed = 1;

}  // namespace

WindowStart windowFolder(platform::Application& application, switching::FileSystem& files,
                         const std::vector<switching::Path>& arguments, bool askWithoutSet) {
    if (arguments.size() > 1) {
        application.reportFailure(window::kTooManyArguments);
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
        const std::optional<switching::Path> chosen =
            application.chooseFolder(window::kChooserTitle);
        if (!chosen) {
            return {std::nullopt, 0};
        }
        return {resolve(files, chosen), 0, true};
    } catch (...) {
        application.reportCurrentFailure();
    }
    return {std::nullopt, kFailed};
}

}  // namespace program_folder
