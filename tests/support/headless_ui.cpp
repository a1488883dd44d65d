#include "tests/support/headless_ui.h"

#include <utility>

#include "platform/files/files.h"
#include "switching/failure.h"
#include "window/texts.h"

namespace testing_ui {

HeadlessForm::HeadlessForm(const platform::FormLayout& layout, platform::FormEvents& events,
                           platform::Application& application)
    : layout_(layout),
      events_(events),
      application_(application),
      checked_(layout.controls.size(), false),
      enabled_(layout.controls.size()),
      texts_(layout.controls.size()) {
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        enabled_[i] = layout.controls[i].enabled;
        texts_[i] = layout.controls[i].text;
    }
}

HeadlessForm::~HeadlessForm() {
    if (background_.joinable()) {
        background_.join();
    }
}

void HeadlessForm::runInBackground(std::function<void()> work, std::function<void()> done) {
    if (background_.joinable()) {
        throw switching::Failure("runInBackground: one work at a time");
    }
    done_ = std::move(done);
    background_ = std::thread([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // As on the real backends: the work says its failures through what done finds.
        }
    });
}

bool HeadlessForm::finishBackground() {
    if (!background_.joinable()) {
        return false;
    }
    background_.join();
    const std::function<void()> done = std::exchange(done_, nullptr);
    if (done) {
        application_.guard(done);
    }
    return true;
}

void HeadlessForm::click(std::size_t control) {
    if (!enabled_.at(control)) {
        return;
    }
    if (layout_.controls[control].kind == platform::ControlKind::RadioButton) {
        if (checked_[control]) {
            return;
        }
        for (std::size_t i = 0; i < checked_.size(); ++i) {
            if (layout_.controls[i].kind == platform::ControlKind::RadioButton) {
                checked_[i] = i == control;
            }
        }
    }
    application_.dispatch(events_, control);
}

HeadlessApplication::HeadlessApplication()
    : Application(window::desktopWords(platform::systemFileSystem())) {}

std::unique_ptr<platform::Form> HeadlessApplication::createMainForm(
    const platform::FormLayout& layout, platform::FormEvents& events) {
    auto form = std::make_unique<HeadlessForm>(layout, events, *this);
    mainForm = form.get();
    return form;
}

}  // namespace testing_ui

namespace platform {
std::unique_ptr<Application> createApplication(DesktopWords words) {
    return std::make_unique<testing_ui::HeadlessApplication>(std::move(words));
}
}  // namespace platform
