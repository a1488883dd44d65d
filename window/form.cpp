#include "window/form.h"

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "switching/failure.h"
#include "switching/folder_state.h"
#include "switching/seasons.h"
#include "switching/swap.h"
#include "texts/texts.h"
#include "window/layout.h"
#include "window/texts.h"

TForm1::TForm1(platform::Application& application, switching::FileSystem& files,
               switching::Path programDirectory, bool named)
    : KatalogProgramu(std::move(programDirectory)),
      application_(application),
      files_(files),
      form_(application.createMainForm(window::kMainForm, *this)) {
    if (named) {
        try {
            rowFolder_ = folderOfRow();
        } catch (const std::exception&) {
            // A name that cannot be shown: the row goes without it, the list has the path.
        }
    }
    // The state is read once the window is on the screen (onActivated), in the background:
    // until then Label5 says that it is being read, the options and Button1 as created.
}

TForm1::~TForm1() {
    // The form waits for its background thread, which stops waiting for the swap.
    going_ = true;
    form_.reset();
}

std::string TForm1::folderOfRow() const {
    switching::Path directory = KatalogProgramu;
    while (directory.size() > 1 && directory.back() == switching::kSeparator) {
        directory.pop_back();
    }
    const std::string name = files_.toUtf8(switching::fileNameOf(directory));
    return name.empty() ? files_.toUtf8(KatalogProgramu) : name;
}

void TForm1::PokazStan() noexcept {
    application_.guard([this] { readState(); });
}

void TForm1::lookInBackground() noexcept {
    // One look at a time; a wait for another swap reads the state when it ends.
    if (closed_ || background_ != Background::None) {
        return;
    }
    struct Found {
        std::optional<switching::FolderState> state;
        std::exception_ptr failure;
    };
    auto found = std::make_shared<Found>();
    const unsigned begun = reads_;
    try {
        form_->runInBackground(
            [this, found, directory = KatalogProgramu] {
                try {
                    // Only tried here: a look waits for a swap in the background.
                    found->state =
                        switching::inspectFolder(files_, directory, std::chrono::milliseconds{0});
                } catch (...) {
                    found->failure = std::current_exception();
                }
            },
            [this, found, begun] {
                background_ = Background::None;
                // A handler still running reads the state itself when it ends, and a read on
                // the UI thread since this look began is newer than it.
                if (!busy_ && !closed_ && begun == reads_) {
                    showState(found->state ? &*found->state : nullptr, found->failure);
                }
                if (std::exchange(waitAfterTheLook_, false)) {
                    readAgainAfterTheSwap();
                }
            });
        background_ = Background::Look;
    } catch (...) {
        // No thread to look on: the UI thread looks.
        PokazStan();
    }
}

void TForm1::readAgainAfterTheSwap() {
    if (closed_ || background_ == Background::WaitForTheSwap) {
        return;
    }
    // A read on the UI thread met the swap while the look ran: the wait follows the look.
    if (background_ == Background::Look) {
        waitAfterTheLook_ = true;
        return;
    }
    form_->runInBackground(
        [this, directory = KatalogProgramu] {
            switching::waitWhileASwapRuns(files_, directory, [this] { return going_.load(); });
        },
        [this] {
            background_ = Background::None;
            // A handler still running reads the state itself when it ends.
            if (!busy_ && !closed_) {
                PokazStan();
            }
        });
    background_ = Background::WaitForTheSwap;
}

void TForm1::readState() {
    ++reads_;
    std::optional<switching::FolderState> state;
    std::exception_ptr failure;
    try {
        // Only tried here: a look waits for a swap in the background.
        state = switching::inspectFolder(files_, KatalogProgramu, std::chrono::milliseconds{0});
    } catch (...) {
        failure = std::current_exception();
    }
    showState(state ? &*state : nullptr, failure);
}

void TForm1::showState(const switching::FolderState* found, std::exception_ptr failed) {
    firstLookDone_ = true;
    std::array<bool, switching::kSeasons.size()> available{};
    try {
        const switching::Path executable = files_.executablePath();
        const switching::Path& directory = KatalogProgramu;
        const std::string shownDirectory = files_.toUtf8(directory);
        const std::string programName = files_.toUtf8(switching::fileNameOf(executable));
        try {
            if (failed) {
                std::rethrow_exception(failed);
            }
            const switching::FolderState& state = *found;
            form_->setText(window::Label5, window::statusLine(state, programName, rowFolder_));
            stateReport_ =
                window::stateReport(state, shownDirectory, programName, !rowFolder_.empty());
            // While another swap moves the folders, what the options offer stays as it was.
            if (state.switchRunning) {
                readAgainAfterTheSwap();
                return;
            }
            for (const switching::Season* season :
                 switching::seasonsWithASet(state, files_.namesIgnoreCase())) {
                available[switching::rowOf(*season)] = true;
            }
        } catch (const switching::FileError& failure) {
            form_->setText(window::Label5, window::unreadableFolderLine(rowFolder_));
            stateReport_ = texts::sentence(
                texts::folderFailure(failure, shownDirectory, files_.toUtf8(failure.path())));
            // What is there is unknown: the swap itself says what it finds.
            available.fill(true);
        }
    } catch (...) {
        form_->setText(window::Label5, window::unreadableFolderLine(rowFolder_));
        stateReport_ = texts::failureReport(std::current_exception(), files_);
        available.fill(true);
    }
    bool choiceAvailable = false;
    for (std::size_t row = 0; row < available.size(); ++row) {
        const std::size_t option = window::optionOfRow(row);
        form_->setEnabled(option, available[row]);
        choiceAvailable = choiceAvailable || (available[row] && form_->isChecked(option));
    }
    // The checked option may have lost its set meanwhile.
    form_->setEnabled(window::Button1, choiceAvailable);
}

void TForm1::SzukajZaznaczonego() {
    std::array<bool, switching::kSeasons.size()> checked{};
    for (std::size_t row = 0; row < checked.size(); ++row) {
        checked[row] = form_->isChecked(window::optionOfRow(row));
    }
    const std::string_view key = switching::checkedSeasonKey(checked);
    if (!key.empty()) {
        WybranaPora = key;
        form_->setEnabled(window::Button1, true);
    }
}

switching::RenameResult TForm1::hRenameFile(switching::Path from, switching::Path to) {
    return files_.renameFolder(from, to, {form_->handle(), texts::kProgressTitle});
}

void TForm1::Zamieniaj() {
    SzukajZaznaczonego();
    const switching::SwapRequest request{
        .programDirectory = KatalogProgramu,
        .chosenKey = WybranaPora,
        .rename = [this](const switching::Path& from,
                         const switching::Path& to) { return hRenameFile(from, to); },
        .confirm =
            [this](const switching::Confirmation& confirmation) {
                return application_.askYesNo(window::questionText(confirmation),
                                             application_.title(), confirmation.yesIsDefault);
            },
    };
    const switching::SwapResult result = switching::switchSeason(files_, request);
    using Outcome = switching::SwapResult::Outcome;
    // "Nie" to a question leaves the window open for another choice.
    if (result.outcome == Outcome::Declined) {
        return;
    }
    // Refusals and failures go to the standard failure report, the window staying open.
    if (result.outcome == Outcome::Refused || result.outcome == Outcome::Failed) {
        throw switching::Failure(window::swapMessage(result));
    }
    // The row says the new season while the notice is up, not the one it replaced.
    PokazStan();
    application_.showMessage(window::completionNotice(), window::kNoticeCaption,
                             platform::MessageIcon::Information);
    closed_ = true;
    form_->close();
}

void TForm1::Button1Click() {
    // After a refusal, a failure or "Nie" the window stays open: the folder may look different
    // now, and the state is read again whichever way Zamieniaj ends, before its report.
    busy_ = true;
    std::exception_ptr failure;
    try {
        Zamieniaj();
    } catch (...) {
        failure = std::current_exception();
    }
    busy_ = false;
    if (!closed_) {
        PokazStan();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
void TForm1::wiosnaClick() {
    SzukajZaznaczonego();
}
void TForm1::latoClick() {
    SzukajZaznaczonego();
}
void TForm1::jesienClick() {
    SzukajZaznaczonego();
}
void TForm1::zimaClick() {
    SzukajZaznaczonego();
}

void TForm1::Label5Click() {
    PokazStan();
    busy_ = true;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } const done{busy_};
    application_.showMessage(stateReport_, application_.title(),
                             platform::MessageIcon::Information);
}

void TForm1::onActivated() {
    if (busy_ || closed_) {
        return;
    }
    // The first activation is the window coming onto the screen: its look runs in the
    // background. Later ones read the state again at once.
    if (!firstLookDone_) {
        lookInBackground();
    } else {
        PokazStan();
    }
}

void TForm1::onClick(std::size_t control) {
    using Handler = void (TForm1::*)();
    static constexpr auto kSeasonClicks = switching::perSeason<Handler>(
        {&TForm1::wiosnaClick, &TForm1::latoClick, &TForm1::jesienClick, &TForm1::zimaClick});
    static constexpr std::array<Handler, window::kControlCount> kHandlers = [] {
        std::array<Handler, window::kControlCount> handlers{};
        handlers[window::Button1] = &TForm1::Button1Click;
        for (std::size_t row = 0; row < kSeasonClicks.size(); ++row) {
            handlers[window::optionOfRow(row)] = kSeasonClicks[row];
        }
        handlers[window::Label5] = &TForm1::Label5Click;
        return handlers;
    }();
    if (control < kHandlers.size() && kHandlers[control] != nullptr) {
        (this->*kHandlers[control])();
    }
}
