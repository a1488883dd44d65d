#include "window/form.h"

#include <array>
#include <utility>

#include "switching/notice.h"
#include "switching/seasons.h"
#include "switching/swap.h"
#include "window/layout.h"

TForm1::TForm1(platform::Application& application, platform::FileSystem& files,
               platform::Path programDirectory)
    : KatalogProgramu(std::move(programDirectory)),
      application_(application),
      files_(files),
      form_(application.createMainForm(window::kMainForm, *this)) {}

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
    form_->close();
}

void TForm1::Button1Click() {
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

void TForm1::onClick(std::size_t control) {
    using Handler = void (TForm1::*)();
    static constexpr std::array<Handler, window::kControlCount> kHandlers{
        &TForm1::Button1Click, &TForm1::wiosnaClick, &TForm1::latoClick,
        &TForm1::jesienClick,  &TForm1::zimaClick,
    };
    if (control < kHandlers.size() && kHandlers[control] != nullptr) {
        (this->*kHandlers[control])();
    }
}
