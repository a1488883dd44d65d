// The main window: four season options, the state of the program folder and the action button,
// and the tool's state.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "switching/file_system.h"
#include "switching/folder_state.h"

class TForm1 final : public platform::FormEvents {
  public:
    // programDirectory: the folder the window works in, full and ending with the separator;
    // named: given on the command line or chosen rather than the program's own, so that Label5
    // names it.
    TForm1(platform::Application& application, switching::FileSystem& files,
           switching::Path programDirectory, bool named = false);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Records the checked season in WybranaPora and enables Button1.
    void SzukajZaznaczonego();
    // Reads the program folder's state: Label5 says it in one row, and only the seasons that
    // have a set can be chosen. A folder that cannot be read is said in the row, any other
    // failure in the standard failure report. Never waits: while another swap holds the folder
    // the row says so at once, and the state is read again when that swap ends.
    void PokazStan() noexcept;
    // The same read on the form's background thread, the UI thread staying free: the window's
    // first look, once it is on the screen. What it finds is shown unless the state was read on
    // the UI thread since it began (a press reads it again, and the swap checks everything
    // anew under the folder's lock).
    void lookInBackground() noexcept;
    // One shell rename, with the form as owner of the shell's windows.
    switching::RenameResult hRenameFile(switching::Path from, switching::Path to);
    // The swap; closes the form when it completes. Throws on refusals and failures.
    void Zamieniaj();

    void Button1Click();
    void wiosnaClick();
    void latoClick();
    void jesienClick();
    void zimaClick();
    // The whole state, every problem included, in a message box.
    void Label5Click();

    platform::Form& form() { return *form_; }

    std::string WybranaPora;
    switching::Path KatalogProgramu;

  private:
    void onClick(std::size_t control) override;
    void onActivated() override;
    void readState();
    void showState(const switching::FolderState* state, std::exception_ptr failure);
    void readAgainAfterTheSwap();
    std::string folderOfRow() const;

    platform::Application& application_;
    switching::FileSystem& files_;
    std::unique_ptr<platform::Form> form_;
    // The state's whole text, as Label5Click shows it.
    std::string stateReport_;
    // Label5's name for a folder that is not the program's own; empty for the own folder.
    std::string rowFolder_;
    // While a handler runs, its own message boxes give the form back its activation; the state
    // is read once the handler is done instead.
    bool busy_ = false;
    bool closed_ = false;
    // The form's background thread, one work at a time: a look, or a wait for another swap to
    // end, which the form going stops.
    enum class Background { None, Look, WaitForTheSwap };
    Background background_ = Background::None;
    // A read on the UI thread met another swap while the look ran: wait for it after the look.
    bool waitAfterTheLook_ = false;
    // The first look has ended: until then Label5 says that the folder is being looked at.
    bool firstLookDone_ = false;
    // Counts the reads on the UI thread; a look begun before the last of them is out of date.
    unsigned reads_ = 0;
    std::atomic<bool> going_ = false;
};
