// A windowless backend for the unit tests: controls are plain state, message boxes are recorded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui.h"

namespace testing_ui {

struct Message {
    std::string text;
    std::string caption;
    platform::MessageIcon icon;
    std::vector<std::string> formTexts{};  // the main form's control texts while it was shown
};

struct Question {
    std::string text;
    std::string caption;
    bool yesIsDefault;
};

class HeadlessForm final : public platform::Form {
  public:
    HeadlessForm(const platform::FormLayout& layout, platform::FormEvents& events,
                 platform::Application& application);
    ~HeadlessForm() override;
    HeadlessForm(const HeadlessForm&) = delete;
    HeadlessForm& operator=(const HeadlessForm&) = delete;
    bool isChecked(std::size_t control) const override { return checked_.at(control); }
    bool isEnabled(std::size_t control) const override { return enabled_.at(control); }
    void setEnabled(std::size_t control, bool enabled) override { enabled_.at(control) = enabled; }
    // As a label wide enough for any text shows it: a status label's first form.
    void setText(std::size_t control, std::string_view text) override {
        texts_.at(control) = platform::fittingForm(text, [](std::string_view) { return true; });
    }
    const std::string& text(std::size_t control) const { return texts_.at(control); }
    std::string shownText(std::size_t control) const override { return texts_.at(control); }
    const std::vector<std::string>& texts() const { return texts_; }
    void close() override { closed_ = true; }
    switching::NativeWindow handle() const override { return nullptr; }
    // On a real thread; done waits for finishBackground.
    void runInBackground(std::function<void()> work, std::function<void()> done) override;
    bool backgroundRunning() const { return background_.joinable(); }
    // What the event loop does once the work ends: waits for it, then runs done. False when no
    // work was started.
    bool finishBackground();

    // A user's click: a disabled control ignores it; a radio button becomes the only checked
    // one of its group and reports only when it was not checked before.
    void click(std::size_t control);
    // The user comes back to the window from another one.
    void activate() { application_.dispatchActivated(events_); }
    bool closed() const { return closed_; }

  private:
    const platform::FormLayout& layout_;
    platform::FormEvents& events_;
    platform::Application& application_;
    std::vector<bool> checked_, enabled_;
    std::vector<std::string> texts_;
    bool closed_ = false;
    std::thread background_;
    std::function<void()> done_;
};

class HeadlessApplication final : public platform::Application {
  public:
    // The window's own words, naming paths as the real file system shows them.
    HeadlessApplication();
    explicit HeadlessApplication(platform::DesktopWords words) : Application(std::move(words)) {}
    std::unique_ptr<platform::Form> createMainForm(const platform::FormLayout& layout,
                                                   platform::FormEvents& events) override;
    void run() override {}
    void showMessage(std::string_view text, std::string_view caption,
                     platform::MessageIcon icon) override {
        messages.push_back({std::string(text), std::string(caption), icon,
                            mainForm != nullptr ? mainForm->texts() : std::vector<std::string>{}});
    }
    // Answered from answers, in order; when none is left, as a user pressing Enter would.
    bool askYesNo(std::string_view text, std::string_view caption, bool yesIsDefault) override {
        questions.push_back({std::string(text), std::string(caption), yesIsDefault});
        if (answers.empty()) {
            return yesIsDefault;
        }
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::string title() const override { return "Zmieniacz"; }
    // The folders a user would pick, in order, then a cancel; each call recorded by its title
    // and the folder it opened in.
    std::optional<switching::Path> chooseFolder(
        std::string_view title, const std::optional<switching::Path>& start) override {
        chooserTitles.emplace_back(title);
        chooserStarts.push_back(start);
        if (chosenFolders.empty()) {
            return std::nullopt;
        }
        std::optional<switching::Path> chosen = chosenFolders.front();
        chosenFolders.erase(chosenFolders.begin());
        return chosen;
    }
    // Recorded as a message, on the screen at once.
    void showNotice(std::string_view text, const std::function<void()>& up) override {
        up();
        messages.push_back({std::string(text), "Zmieniacz", platform::MessageIcon::Error});
    }
    // Recorded as messages.
    void showProgramText(std::string_view text, platform::MessageIcon icon) override {
        programTexts.push_back({std::string(text), {}, icon});
    }

    HeadlessForm* mainForm = nullptr;
    std::vector<Message> messages;
    std::vector<Question> questions;
    std::vector<bool> answers;
    std::vector<std::optional<switching::Path>> chosenFolders;
    std::vector<std::string> chooserTitles;
    std::vector<std::optional<switching::Path>> chooserStarts;
    std::vector<Message> programTexts;
};

}  // namespace testing_ui
