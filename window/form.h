// The main window: four season options and the action button, and the tool's state.
#pragma once

#include <memory>
#include <string>

#include "platform/ui.h"
#include "switching/file_system.h"

class TForm1 final : public platform::FormEvents {
  public:
    TForm1(platform::Application& application, switching::FileSystem& files);

    // Records the checked season in WybranaPora and enables Button1.
    void SzukajZaznaczonego();
    // One shell rename, with the form as owner of the shell's windows.
    switching::RenameResult hRenameFile(switching::Path from, switching::Path to);
    // The swap; closes the form when it completes. Throws on refusals and failures.
    void Zamieniaj();

    void Button1Click();
    void wiosnaClick();
    void latoClick();
    void jesienClick();
    void zimaClick();

    platform::Form& form() { return *form_; }

    std::string WybranaPora;
    switching::Path KatalogProgramu;

  private:
    void onClick(std::size_t control) override;

    platform::Application& application_;
    switching::FileSystem& files_;
    std::unique_ptr<platform::Form> form_;
};
