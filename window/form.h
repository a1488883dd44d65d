// The main window: four season options and the action button, and the tool's state.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/ui.h"

class TForm1 final : public platform::FormEvents {
  public:
    // programDirectory: the folder the window works in, full and ending with the separator.
    TForm1(platform::Application& application, platform::FileSystem& files,
           platform::Path programDirectory);

    // Records the checked season in WybranaPora and enables Button1.
    void SzukajZaznaczonego();
    // One shell rename, with the form as owner of the shell's windows.
    platform::RenameResult hRenameFile(platform::Path from, platform::Path to);
    // The swap; closes the form when it completes. Throws on refusals and failures.
    void Zamieniaj();

    void Button1Click();
    void wiosnaClick();
    void latoClick();
    void jesienClick();
    void zimaClick();

    platform::Form& form() { return *form_; }

    std::string WybranaPora;
    platform::Path KatalogProgramu;

  private:
    void onClick(std::size_t control) override;

    platform::Application& application_;
    platform::FileSystem& files_;
    std::unique_ptr<platform::Form> form_;
};
