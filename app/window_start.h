// How the window finds the folder it works in: named on its command line, its own, remembered or
// chosen; and its options for help and its version.
#pragma once

#include <optional>
#include <vector>

#include "app/program_folder.h"
#include "platform/ui/ui.h"

namespace program_folder {

// Where an installed window (Linux: it lies apart from the host) keeps the folder it opened
// between runs, and where its folder chooser starts.
class FolderMemory {
  public:
    // The folder remembered last; empty when none is (or the record is damaged).
    virtual std::optional<switching::Path> recall() = 0;
    // Keeps folder for the next start; a failure to keep it is no failure of the start.
    virtual void remember(const switching::Path& folder) = 0;
    // The folder the chooser opens in first; empty for the chooser's own choice.
    virtual std::optional<switching::Path> chooserStart() = 0;

  protected:
    ~FolderMemory() = default;
};

// How the window finds its folder.
struct WindowStart {
    std::optional<switching::Path> directory;  // empty: end the program
    int exitCode = 0;                          // when directory is empty
    // The folder was named on the command line, remembered or chosen, rather than the
    // program's own.
    bool named = false;
};

// The option that shows the text after it in a message box with OK alone, and no form: zmien's
// notice of a refusal before the host starts. Once the box is up, the program closes its standard
// output (see platform/host_start/host_start.h).
inline constexpr std::string_view kNoticeOption = "--komunikat";

// The window's folder from its arguments, in this order: the one folder named; its own folder
// when that holds a texture set; and with a memory (an installed program), the remembered
// folder while it still holds one, else the one the user chooses (a folder without a set is said
// to be one and the chooser opens again; cancelling ends the program with 0). A folder the
// window opens that way, or named, that holds a set is remembered. Without a memory (Windows)
// the window works in its own folder. --help, --pomoc, -h and --version, --wersja show their
// text and end the program with 0; --wybierz (with a memory) goes to the chooser at once; an
// unknown option or more than one folder is wrong usage, exit code 2. kNoticeOption shows its
// text and ends the program with 0 (without a text: wrong usage). A wrong folder is
// reported in the failure box.
WindowStart windowFolder(platform::Application& application, switching::FileSystem& files,
                         const std::vector<switching::Path>& arguments, FolderMemory* memory);

}  // namespace program_folder
