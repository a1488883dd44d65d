#include "app/zmien_command.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/program_folder.h"
#include "build_settings.h"
#include "platform/ui.h"
#include "switching/folder_state.h"
#include "switching/marker.h"
#include "switching/season_name.h"
#include "switching/seasons.h"
#include "switching/swap.h"

namespace zmien {
namespace {

using platform::Path;
using platform::Stream;

constexpr std::string_view kUsage =
    "Użycie:\n"
    "  zmien [stan]                    stan katalogu programu: zestawy tekstur i ich pory roku\n"
    "  zmien wiosna|lato|jesien|zima   zmiana zestawu tekstur na tę porę roku\n"
    "  zmien auto [--poludnie] [--data RRRR-MM-DD]\n"
    "                                  zmiana na porę roku dzisiejszej (lub podanej) daty\n"
    "\n"
    "Opcje:\n"
    "  --katalog KATALOG    katalog programu z folderami tekstur (domyślnie ten, w którym\n"
    "                       leży zmien)\n"
    "  --poludnie           pory roku półkuli południowej\n"
    "  --data RRRR-MM-DD    ta data zamiast dzisiejszej\n"
    "  -h, --help, --pomoc  ten opis\n"
    "  --version, --wersja  wersja programu\n"
    "\n"
    "Pory roku według dat (półkula północna): wiosna od 21 marca, lato od 22 czerwca,\n"
    "jesien od 23 września, zima od 22 grudnia.\n"
    "\n"
    "Kod wyjścia: 0 zrobione (albo nie było nic do zrobienia), 1 odmowa lub błąd (stan:\n"
    "znaleziono problem), 2 błędne wywołanie.\n";

constexpr std::string_view kShortUsage =
    "Użycie: zmien [stan | wiosna | lato | jesien | zima | auto [--poludnie] [--data RRRR-MM-DD]]\n"
    "              [--katalog KATALOG]\n"
    "Opis: zmien --pomoc\n";

constexpr std::string_view kSeasonList = "wiosna, lato, jesien, zima";

// A failure of zmien itself, with its message for the user.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "”";
}

// The value of an option given as "--name value" or "--name=value"; advances at past it.
class ArgumentReader {
  public:
    ArgumentReader(const std::vector<Path>& arguments, platform::FileSystem& files)
        : arguments_(arguments), files_(files) {}

    bool done() const { return at_ >= arguments_.size(); }
    const Path& current() const { return arguments_[at_]; }
    std::string text() const { return files_.toUtf8(current()); }
    void next() { ++at_; }

    // Whether the current argument is the option name, alone or with "=value".
    bool isOption(std::string_view name) const {
        const std::string argument = text();
        return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                                    argument[name.size()] == '=');
    }

    // The option's value, from "=value" or from the next argument; empty when there is none.
    std::optional<Path> value(std::string_view name) {
        const std::string argument = text();
        if (argument.size() > name.size()) {
            // The name is ASCII: as many units in the native text as in UTF-8.
            return current().substr(name.size() + 1);
        }
        if (at_ + 1 >= arguments_.size()) {
            return std::nullopt;
        }
        next();
        return current();
    }

  private:
    const std::vector<Path>& arguments_;
    platform::FileSystem& files_;
    std::size_t at_ = 0;
};

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<Path>& arguments, platform::FileSystem& files) {
    Options options;
    // Asking for help or the version is never wrong usage, whatever else is given.
    for (const Path& argument : arguments) {
        const std::string text = files.toUtf8(argument);
        if (isOneOf(text, {"-h", "--help", "--pomoc"})) {
            options.action = Action::Help;
            return {options, {}};
        }
        if (isOneOf(text, {"--version", "--wersja"})) {
            options.action = Action::Version;
            return {options, {}};
        }
    }

    bool commandGiven = false;
    bool hemisphereGiven = false;
    auto wrong = [](std::string error) { return ParsedArguments{std::nullopt, std::move(error)}; };
    for (ArgumentReader reader(arguments, files); !reader.done(); reader.next()) {
        const std::string text = reader.text();
        if (reader.isOption("--katalog")) {
            if (options.folder) {
                return wrong("opcja --katalog podana więcej niż raz");
            }
            options.folder = reader.value("--katalog");
            if (!options.folder || options.folder->empty()) {
                return wrong("opcja --katalog wymaga nazwy katalogu");
            }
        } else if (reader.isOption("--data")) {
            if (options.date) {
                return wrong("opcja --data podana więcej niż raz");
            }
            const std::optional<Path> value = reader.value("--data");
            if (!value) {
                return wrong("opcja --data wymaga daty RRRR-MM-DD");
            }
            const std::string date = files.toUtf8(*value);
            options.date = switching::parseDate(date);
            if (!options.date) {
                return wrong("nieprawidłowa data " + quoted(date) +
                             ": podaj istniejący dzień jako RRRR-MM-DD, np. 2024-12-22");
            }
        } else if (text == "--poludnie") {
            options.hemisphere = switching::Hemisphere::Southern;
            hemisphereGiven = true;
        } else if (text.size() > 1 && text.front() == '-') {
            return wrong("nieznana opcja " + quoted(text));
        } else if (commandGiven) {
            return wrong("za dużo argumentów: " + quoted(text));
        } else {
            commandGiven = true;
            const std::string command = lowerAscii(text);
            if (command == "stan") {
                options.action = Action::State;
            } else if (command == "auto") {
                options.action = Action::Auto;
            } else if (const switching::Season* season = switching::seasonOfKey(command, false)) {
                options.action = Action::Switch;
                options.seasonKey = season->key;
            } else {
                return wrong("nieznane polecenie ani pora roku " + quoted(text) +
                             " (pory roku: " + std::string(kSeasonList) + ")");
            }
        }
    }
    if ((options.date || hemisphereGiven) && options.action != Action::Auto) {
        return wrong("opcje --data i --poludnie działają tylko z poleceniem auto");
    }
    return {options, {}};
}

namespace {

class Command {
  public:
    Command(platform::FileSystem& files, const WriteFunction& write)
        : files_(files), write_(write) {}

    void out(std::string_view text) const { write_(Stream::Output, text); }
    void error(std::string_view text) const { write_(Stream::Error, text); }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }

    Path programDirectory(const Options& options) const {
        return program_folder::resolve(files_, options.folder);
    }

    int showState(const Path& directory) const {
        switching::FolderState state;
        try {
            state = switching::inspectFolder(files_, directory);
        } catch (const platform::IoError& failure) {
            throw Failure("Nie można odczytać katalogu " + shown(directory) + ": " +
                          failure.what());
        }
        std::string text = "Katalog programu: " + shown(directory) + "\n";
        text += "Aktywny zestaw (pora roku z pliku " + std::string(switching::kMarkerFile) + "):\n";
        text += state.hasActive ? "  " + state.active.folder + ": " + state.active.season + "\n"
                                : "  brak\n";
        text += "Odłożone zestawy:\n";
        for (const switching::SetState& set : state.parked) {
            text += "  " + set.folder + ": " + set.season + "\n";
        }
        if (state.parked.empty()) {
            text += "  brak\n";
        }
        if (state.problems.empty()) {
            out(text + "Nie znaleziono problemów.\n");
            return kDone;
        }
        text += "Problemy:\n";
        for (const std::string& problem : state.problems) {
            text += "  " + problem + ".\n";
        }
        out(text);
        return kFailed;
    }

    int switchTo(const Path& directory, std::string_view key) const {
        std::string unknownSeason;
        const switching::SwapRequest request{
            .programDirectory = directory,
            .chosenKey = std::string(key),
            .rename = [this](const Path& from,
                             const Path& to) { return files_.renameFolder(from, to, nullptr); },
            .confirm =
                [&](const switching::Confirmation& confirmation) {
                    if (confirmation.question == switching::Question::ActivateWithoutActiveSet) {
                        // The user named the season: that is the answer.
                        return true;
                    }
                    // Read under the swap's lock, so it is the value the swap has read.
                    unknownSeason = switching::shownValue(
                        files_,
                        switching::readMarker(files_, directory + switching::activeMarkerPath()));
                    return false;
                },
            .retryAdvice = "uruchom zmien ponownie",
        };
        switching::SwapResult result;
        try {
            result = switching::switchSeason(files_, request);
        } catch (const platform::IoError& failure) {
            throw Failure(
                switching::unreadableMarker(files_, switching::activeMarkerPath(), failure));
        }
        const std::string active(switching::kActiveFolder);
        switch (result.outcome) {
            case switching::SwapOutcome::AlreadyActive:
                out("Pora roku " + std::string(key) +
                    " jest już aktywna: nic nie zostało zmienione.\n");
                return kDone;
            case switching::SwapOutcome::Declined:
                error(unknownSeasonRefusal(unknownSeason));
                return kFailed;
            case switching::SwapOutcome::Activated:
                out("W katalogu programu nie było aktywnego zestawu tekstur (folderu " + active +
                    "), więc aktywny został zestaw z folderu " + shown(result.activated) + ".\n");
                break;
            case switching::SwapOutcome::Swapped:
                out("Zmieniono nazwę folderu " + active + " na " + shown(result.parkedAs) + ".\n");
                break;
        }
        out("Zmieniono nazwę folderu " + shown(result.activated) + " na " + active + ".\n");
        out("Aktywna pora roku: " + std::string(key) + ".\n");
        return kDone;
    }

  private:
    // Why a set whose marker names no season is not parked from the console.
    std::string unknownSeasonRefusal(const std::string& value) const {
        const std::string marker = shown(switching::activeMarkerPath());
        return "Plik " + marker + " podaje porę roku " + quoted(value) +
               ", której nie ma wśród pór roku (" + std::string(kSeasonList) +
               "). Obecny zestaw tekstur trafiłby do folderu " +
               std::string(switching::kParkedPrefix) + value +
               ", którego żadna pora roku nie wybierze, więc nic nie zostało zmienione. Popraw "
               "ostatni wiersz pliku " +
               marker + " albo zmień zestaw w oknie Zmieniacza.\n";
    }

    platform::FileSystem& files_;
    const WriteFunction& write_;
};

}  // namespace

int run(const std::vector<Path>& arguments, platform::FileSystem& files, const WriteFunction& write,
        const TodayFunction& today) {
    try {
        const ParsedArguments parsed = parseArguments(arguments, files);
        if (!parsed.options) {
            write(Stream::Error, "zmien: " + parsed.error + "\n" + std::string(kShortUsage));
            return kWrongUsage;
        }
        const Options& options = *parsed.options;
        const Command command(files, write);
        switch (options.action) {
            case Action::Help:
                command.out(kUsage);
                return kDone;
            case Action::Version:
                command.out("zmien " + std::string(build_settings::kVersion) + "\n");
                return kDone;
            case Action::State:
                return command.showState(command.programDirectory(options));
            case Action::Switch:
                return command.switchTo(command.programDirectory(options), options.seasonKey);
            case Action::Auto:
                break;
        }
        const Path directory = command.programDirectory(options);
        const std::chrono::year_month_day date = options.date ? *options.date : today();
        const bool northern = options.hemisphere == switching::Hemisphere::Northern;
        const switching::Season& season = switching::seasonOfDate(date, options.hemisphere);
        command.out("Data " + switching::formatDate(date) + ", półkula " +
                    (northern ? "północna" : "południowa") + ": pora roku " +
                    std::string(season.key) + ".\n");
        return command.switchTo(directory, season.key);
    } catch (const std::exception& failure) {
        write(Stream::Error, platform::failureReportText(failure.what()) + "\n");
    } catch (...) {
        write(Stream::Error, "Nieznany błąd.\n");
    }
    return kFailed;
}

}  // namespace zmien
