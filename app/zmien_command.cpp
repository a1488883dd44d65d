#include "app/zmien_command.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>

#include "app/program_folder.h"
#include "app/zmien_texts.h"
#include "platform/files/files.h"
#include "switching/folder_state.h"
#include "switching/season_name.h"
#include "switching/seasons.h"
#include "switching/swap.h"
#include "texts/texts.h"

namespace zmien {
namespace {

using platform::Stream;
using switching::Path;

// The value of an option given as "--name value" or "--name=value"; advances at past it.
class ArgumentReader {
  public:
    ArgumentReader(const std::vector<Path>& arguments, switching::FileSystem& files)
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
    switching::FileSystem& files_;
    std::size_t at_ = 0;
};

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// UTF-8 text with the ASCII and the Polish capital letters in lower case.
std::string lowerPolish(std::string text) {
    // The second bytes of Ą Ć Ę Ł Ń Ó Ś Ź Ż, each after its first byte; lower case is one more,
    // except for Ó (0x93 to 0xB3).
    constexpr std::string_view kCapitals[] = {"\xC4\x84", "\xC4\x86", "\xC4\x98",
                                              "\xC5\x81", "\xC5\x83", "\xC3\x93",
                                              "\xC5\x9A", "\xC5\xB9", "\xC5\xBB"};
    for (std::size_t at = 0; at < text.size(); ++at) {
        char& c = text[at];
        if (const char folded = switching::foldedCase(c); folded != c) {
            c = folded;
            continue;
        }
        for (const std::string_view capital : kCapitals) {
            if (std::string_view(text).substr(at, 2) == capital) {
                text[at + 1] = capital == "\xC3\x93" ? '\xB3' : static_cast<char>(capital[1] + 1);
                ++at;
                break;
            }
        }
    }
    return text;
}

// The season a word of the command line names: a key, or "jesień" as Poles write it, in any
// letter case.
const switching::Season* seasonOfWord(const std::string& lowered) {
    for (const switching::Season& season : switching::kSeasons) {
        if (lowered == texts::seasonWord(season)) {
            return &season;
        }
    }
    return switching::seasonOfKey(lowered);
}

// The command as the user would type it again.
std::string commandWord(const Options& options) {
    switch (options.action) {
        case Action::Switch:
            return options.seasonKey;
        case Action::Auto:
            return "auto";
        default:
            return "stan";
    }
}

// zmien's own arguments, those before any "--".
ParsedArguments parseOwnArguments(const std::vector<Path>& arguments,
                                  switching::FileSystem& files) {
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
    bool dateOptionGiven = false;
    auto wrong = [](std::string error) { return ParsedArguments{std::nullopt, std::move(error)}; };
    for (ArgumentReader reader(arguments, files); !reader.done(); reader.next()) {
        const std::string text = reader.text();
        if (reader.isOption("--katalog")) {
            if (options.folder) {
                return wrong(repeatedOptionText("--katalog"));
            }
            options.folder = reader.value("--katalog");
            if (!options.folder || options.folder->empty()) {
                return wrong(missingFolderText());
            }
        } else if (reader.isOption("--data")) {
            if (options.date) {
                return wrong(repeatedOptionText("--data"));
            }
            const std::optional<Path> value = reader.value("--data");
            if (!value) {
                return wrong(missingDateText());
            }
            const std::string date = files.toUtf8(*value);
            options.date = switching::parseDate(date);
            if (!options.date) {
                return wrong(invalidDateText(date));
            }
        } else if (text == "--poludnie") {
            options.hemisphere = switching::Hemisphere::Southern;
            dateOptionGiven = true;
        } else if (text == "--meteo") {
            options.days = switching::SeasonDays::Meteorological;
            dateOptionGiven = true;
        } else if (text.size() > 1 && text.front() == '-') {
            return wrong(unknownOptionText(text));
        } else if (commandGiven) {
            return wrong(tooManyArgumentsText(text));
        } else {
            commandGiven = true;
            const std::string command = lowerPolish(text);
            if (command == "stan") {
                options.action = Action::State;
            } else if (command == "auto") {
                options.action = Action::Auto;
            } else if (const switching::Season* season = seasonOfWord(command)) {
                options.action = Action::Switch;
                options.seasonKey = season->key;
            } else {
                return wrong(unknownCommandText(text));
            }
        }
    }
    if ((options.date || dateOptionGiven) && options.action != Action::Auto) {
        return wrong(dateOptionsWithoutAutoText());
    }
    return {options, {}};
}

}  // namespace

ParsedArguments parseArguments(const std::vector<Path>& arguments, switching::FileSystem& files) {
    const auto separator = std::find_if(arguments.begin(), arguments.end(), [&](const Path& word) {
        return files.toUtf8(word) == "--";
    });
    ParsedArguments parsed = parseOwnArguments({arguments.begin(), separator}, files);
    if (separator == arguments.end()) {
        return parsed;
    }
    parsed.host.assign(separator + 1, arguments.end());
    const std::optional<Action> action =
        parsed.options ? std::optional(parsed.options->action) : std::nullopt;
    // What "--" is for, and where it makes no sense: with nothing after it, after "stan".
    if (parsed.host.empty() || action == Action::State) {
        return {std::nullopt, parsed.host.empty() ? noHostText() : stateStartsNoHostText(), {}};
    }
    if (action == Action::Help || action == Action::Version) {
        parsed.host.clear();
    }
    return parsed;
}

namespace {

class Command {
  public:
    Command(switching::FileSystem& files, const WriteFunction& write)
        : files_(files), write_(write) {}

    void out(std::string_view text) const { write_(Stream::Output, text); }
    void error(std::string_view text) const { write_(Stream::Error, text); }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }

    // The folder named by --katalog; without it, the first of zmien's own folder, the folder of
    // the host's program or of a file its arguments name, and the current directory that holds
    // a texture set, or none, once said why.
    std::optional<Path> programDirectory(const Options& options,
                                         const std::vector<Path>& host) const {
        if (options.folder) {
            return program_folder::resolve(files_, options.folder);
        }
        const program_folder::UnnamedFolder found = program_folder::folderHoldingASet(files_, host);
        if (!found.directory) {
            error(texts::sentence(noSetFolderText(shown(found.own), shown(found.current),
                                                  commandWord(options), !host.empty())) +
                  "\n");
        }
        return found.directory;
    }

    int showState(const Path& directory) const {
        const switching::FolderState state = switching::inspectFolder(files_, directory);
        out(stateText(shown(directory), state));
        return state.problems.empty() && !state.switchRunning ? kDone : kFailed;
    }

    int switchTo(const Path& directory, std::string_view key,
                 texts::ChosenBy chosenBy = texts::ChosenBy::Player) const {
        const switching::SwapRequest request{
            .programDirectory = directory,
            .chosenKey = std::string(key),
            .rename =
                [this](const Path& from, const Path& to) {
                    // No owner, no windows: a batch file must not wait at one.
                    return files_.renameFolder(from, to, {});
                },
            // The user named the season: that answers whether to make its set active when there
            // is none. Every other question is refused, with what to fix.
            .confirm =
                [](const switching::Confirmation& confirmation) {
                    return confirmation.question ==
                           switching::Confirmation::Question::ActivateWithoutActiveSet;
                },
        };
        const switching::SwapResult result = switching::switchSeason(files_, request);
        const std::string done = switchedText(result, key);
        if (done.empty()) {
            error(texts::sentence(refusedText(result, chosenBy)) + "\n");
            return kFailed;
        }
        out(done);
        return kDone;
    }

  private:
    switching::FileSystem& files_;
    const WriteFunction& write_;
};

}  // namespace

namespace {

// zmien's own work: the exit code; directory is the folder it worked in, once found.
int runOwn(const ParsedArguments& parsed, switching::FileSystem& files, const WriteFunction& write,
           const TodayFunction& today, std::optional<Path>& directory) {
    if (!parsed.options) {
        write(Stream::Error, wrongUsageText(parsed.error));
        return kWrongUsage;
    }
    const Options& options = *parsed.options;
    const Command command(files, write);
    if (options.action == Action::Help) {
        command.out(usageText());
        return kDone;
    }
    if (options.action == Action::Version) {
        command.out(versionText());
        return kDone;
    }
    directory = command.programDirectory(options, parsed.host);
    if (!directory) {
        return kFailed;
    }
    if (options.action == Action::State) {
        return command.showState(*directory);
    }
    if (options.action == Action::Switch) {
        return command.switchTo(*directory, options.seasonKey);
    }
    const std::chrono::year_month_day date = options.date ? *options.date : today();
    const switching::Season& season =
        switching::seasonOfDate(date, options.hemisphere, options.days);
    command.out(seasonOfDateText(date, options.hemisphere, options.days, season));
    return command.switchTo(*directory, season.key, texts::ChosenBy::Date);
}

// The set the host starts with, looked at after a refusal; none known when the folder is not.
std::string hostSeason(switching::FileSystem& files, const std::optional<Path>& directory) {
    if (directory) {
        try {
            const switching::FolderState state = switching::inspectFolder(files, *directory);
            return hostSeasonText(&state);
        } catch (...) {
            // The refusal has said what is wrong with the folder.
        }
    }
    return hostSeasonText(nullptr);
}

}  // namespace

Outcome runCommand(const std::vector<Path>& arguments, switching::FileSystem& files,
                   const WriteFunction& write, const TodayFunction& today) {
    Outcome outcome;
    std::string refused;  // what went to standard error: the notice repeats it
    const WriteFunction recording = [&](Stream stream, std::string_view text) {
        if (stream == Stream::Error) {
            refused += text;
        }
        write(stream, text);
    };
    std::optional<Path> directory;
    std::optional<std::string> wrongUsage;  // what the window says of it: no help for a console
    try {
        const ParsedArguments parsed = parseArguments(arguments, files);
        outcome.host = parsed.host;
        if (!parsed.options) {
            wrongUsage = wrongUsageLine(parsed.error);
        }
        outcome.code = runOwn(parsed, files, recording, today, directory);
    } catch (...) {
        recording(Stream::Error, texts::failureReport(std::current_exception(), files) + "\n");
        outcome.code = kFailed;
    }
    if (outcome.code != kDone && !outcome.host.empty()) {
        const std::string season = texts::sentence(hostSeason(files, directory));
        write(Stream::Error, season + "\n");
        while (!refused.empty() && refused.back() == '\n') {
            refused.pop_back();
        }
        outcome.notice = wrongUsage.value_or(refused) + "\n\n" + season;
    }
    return outcome;
}

int run(const std::vector<Path>& arguments, switching::FileSystem& files,
        const WriteFunction& write, const TodayFunction& today) {
    return runCommand(arguments, files, write, today).code;
}

}  // namespace zmien
