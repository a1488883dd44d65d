#include "window/form.h"

#include <array>

#include "switching/folder_state.h"
#include "switching/notice.h"
#include "switching/season_name.h"
#include "switching/seasons.h"
#include "switching/swap.h"
#include "window/layout.h"
#include "window/texts.h"

TForm1::TForm1(platform::Application& application, platform::FileSystem& files)
    : application_(application),
      files_(files),
      form_(application.createMainForm(window::kMainForm, *this)) {
    PokazStan();
}

namespace {

// The seasons that have a set: a parked "textures_<key>" folder, or the active set when its
// marker names that season.
std::array<bool, switching::kSeasons.size()> seasonsWithSet(const switching::FolderState& state,
                                                            bool ignoreCase) {
    std::array<bool, switching::kSeasons.size()> found{};
    const auto same = [ignoreCase](std::string_view a, std::string_view b) {
        return ignoreCase ? switching::asciiEqualIgnoringCase(a, b) : a == b;
    };
    for (std::size_t row = 0; row < found.size(); ++row) {
        const std::string_view key = switching::kSeasons[row].key;
        const std::string parked = std::string(switching::kParkedPrefix) + std::string(key);
        found[row] = state.hasActive && same(state.active.season, key);
        for (const switching::SetState& set : state.parked) {
            found[row] = found[row] || same(set.folder, parked);
        }
    }
    return found;
}

}  // namespace

void TForm1::PokazStan() noexcept {
    try {
        readState();
    } catch (...) {
        // Only the row's text itself could fail here; the form goes on as it was.
    }
}

void TForm1::readState() {
    std::array<bool, switching::kSeasons.size()> available{};
    try {
        const platform::Path executable = files_.executablePath();
        const platform::Path directory = platform::directoryOf(executable);
        const std::string shownDirectory = files_.toUtf8(directory);
        const std::string programName = files_.toUtf8(platform::fileNameOf(executable));
        try {
            const switching::FolderState state = switching::inspectFolder(files_, directory);
            form_->setText(window::Label5, window::statusLine(state, programName));
            stateReport_ = window::stateReport(state, shownDirectory, programName);
            available = seasonsWithSet(state, files_.namesIgnoreCase());
        } catch (const std::exception& failure) {
            form_->setText(window::Label5, window::unreadableFolderLine());
            stateReport_ = window::unreadableFolderReport(shownDirectory, failure.what());
            // What is there is unknown: the swap itself says what it finds.
            available.fill(true);
        }
    } catch (const std::exception& failure) {
        form_->setText(window::Label5, window::unreadableFolderLine());
        stateReport_ = failure.what();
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

platform::RenameResult TForm1::hRenameFile(platform::Path from, platform::Path to) {
    return files_.renameFolder(from, to, form_->handle());
}

void TForm1::Zamieniaj() {
    KatalogProgramu = platform::directoryOf(files_.executablePath());
    SzukajZaznaczonego();
    const switching::SwapRequest request{
        .programDirectory = KatalogProgramu,
        .chosenKey = WybranaPora,
        .rename = [this](const platform::Path& from,
                         const platform::Path& to) { return hRenameFile(from, to); },
        .confirm =
            [this](const switching::Confirmation& confirmation) {
                return application_.askYesNo(confirmation.text, application_.title(),
                                             confirmation.yesIsDefault);
            },
        .retryAdvice = "naciśnij „Działaj” ponownie",
    };
    // "Nie" to a question leaves the window open for another choice.
    if (switching::switchSeason(files_, request).outcome == switching::SwapOutcome::Declined) {
        return;
    }
    application_.showMessage(switching::completionNotice(), switching::kNoticeCaption,
                             platform::MessageIcon::Information);
    closed_ = true;
    form_->close();
}

void TForm1::Button1Click() {
    // After a refusal, a failure or "Nie" the window stays open: the folder may look different
    // now, and the state is read again whichever way Zamieniaj ends.
    struct AfterSwap {
        TForm1& form;
        ~AfterSwap() {
            form.busy_ = false;
            if (!form.closed_) {
                form.PokazStan();
            }
        }
    };
    busy_ = true;
    const AfterSwap after{*this};
    Zamieniaj();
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
    if (!busy_ && !closed_) {
        PokazStan();
    }
}

void TForm1::onClick(std::size_t control) {
    using Handler = void (TForm1::*)();
    static constexpr std::array<Handler, window::kControlCount> kHandlers{
        &TForm1::Button1Click,
        &TForm1::wiosnaClick,
        &TForm1::latoClick,
        &TForm1::jesienClick,
        &TForm1::zimaClick,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        &TForm1::Label5Click,
    };
    if (control < kHandlers.size() && kHandlers[control] != nullptr) {
        (this->*kHandlers[control])();
    }
}
