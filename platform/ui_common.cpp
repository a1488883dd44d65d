#include "platform/ui.h"
#include "switching/season_name.h"

namespace platform {

std::string failureReportText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

std::string defaultApplicationTitle(std::string_view executableFileName) {
    std::string title(executableFileName.substr(0, executableFileName.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i) {
        title[i] = switching::foldedCase(title[i]);
    }
    return title;
}

void Application::reportFailure(std::string_view message) {
    showMessage(failureReportText(message), title(), MessageIcon::Error);
}

namespace {

template <class Event>
void guarded(Application& application, Event&& event) {
    try {
        event();
    } catch (const std::exception& failure) {
        application.reportFailure(failure.what());
    } catch (...) {
        application.reportFailure("Nieznany błąd");
    }
}

}  // namespace

void Application::dispatch(FormEvents& events, std::size_t control) {
    guarded(*this, [&] { events.onClick(control); });
}

void Application::dispatchActivated(FormEvents& events) {
    guarded(*this, [&] { events.onActivated(); });
}

}  // namespace platform
