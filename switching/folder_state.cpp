#include "switching/folder_state.h"

#include <algorithm>
#include <array>
#include <thread>

#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

// A set with what its marker says.
struct Inspected {
    SetState state;
    bool reported = false;  // a problem names it already
};

std::size_t rowOf(const Season& season) {
    return static_cast<std::size_t>(&season - kSeasons.data());
}

// "zima" of "zima (2)": the shell's and the swap's names for a taken name end in " (n)", n >= 2.
std::string_view withoutCollisionNumber(std::string_view key) {
    const std::size_t open = key.rfind(" (");
    if (open == std::string_view::npos || !key.ends_with(')')) {
        return key;
    }
    const std::string_view digits = key.substr(open + 2, key.size() - open - 3);
    const bool isNumber =
        !digits.empty() && digits.front() != '0' &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return isNumber && digits != "1" ? key.substr(0, open) : key;
}

class Inspection {
  public:
    Inspection(FileSystem& files, const Path& directory)
        : files_(files), directory_(directory), ignoreCase_(files.namesIgnoreCase()) {}

    bool sameName(std::string_view a, std::string_view b) const {
        return ignoreCase_ ? asciiEqualIgnoringCase(a, b) : a == b;
    }
    bool startsWith(std::string_view name, std::string_view prefix) const {
        return name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix);
    }
    const Season* seasonNamed(std::string_view key) const { return seasonOfKey(key, ignoreCase_); }
    bool isDirectory(const Path& name) const { return files_.isDirectory(directory_ + name); }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }

    // Reads the set's marker; a marker that is missing, unreadable or names no season is a
    // problem.
    Inspected inspect(const Path& name) {
        Inspected set{{shown(name), readSetMarker(files_, directory_ + name)}};
        const MarkerReading& marker = set.state.marker;
        StateProblem problem{
            .folder = set.state.folder, .marker = shown(markerPathIn(name)), .value = marker.value};
        switch (marker.kind) {
            case MarkerReading::Kind::Season:
                return set;
            case MarkerReading::Kind::Missing:
                problem.kind = StateProblem::Kind::MarkerMissing;
                break;
            case MarkerReading::Kind::Unreadable:
                problem.kind = StateProblem::Kind::MarkerUnreadable;
                problem.error = marker.error;
                break;
            case MarkerReading::Kind::Unusable:
                problem.kind = StateProblem::Kind::UnusableMarkerValue;
                break;
            case MarkerReading::Kind::OtherValue:
                problem.kind = StateProblem::Kind::UnknownSeason;
                break;
        }
        problems.push_back(std::move(problem));
        set.reported = true;
        return set;
    }

    std::vector<StateProblem> problems;

  private:
    FileSystem& files_;
    const Path& directory_;
    bool ignoreCase_;
};

std::unique_ptr<FolderLock> waitForLock(FileSystem& files, const Path& directory,
                                        std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds kPoll{20};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (auto lock = files.lockFolder(directory)) {
            return lock;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace

FolderState inspectFolder(FileSystem& files, const Path& programDirectory,
                          std::chrono::milliseconds patience) {
    FolderState state;
    const auto lock = waitForLock(files, programDirectory, patience);
    if (!lock) {
        state.switchRunning = true;
        return state;
    }
    Inspection inspection(files, programDirectory);
    std::vector<Path> names = files.listFolder(programDirectory);
    std::sort(names.begin(), names.end());

    // The folders that hold each season's set: the marker's season, or the name's when the
    // marker says none.
    std::array<std::vector<std::string>, kSeasons.size()> holders;

    const auto active = std::find_if(names.begin(), names.end(), [&](const Path& name) {
        return inspection.sameName(inspection.shown(name), kActiveFolder);
    });
    if (active == names.end()) {
        inspection.problems.push_back({.kind = StateProblem::Kind::NoActiveSet});
    } else if (!inspection.isDirectory(*active)) {
        inspection.problems.push_back(
            {.kind = StateProblem::Kind::ActiveIsNotAFolder, .folder = inspection.shown(*active)});
    } else {
        const Inspected set = inspection.inspect(*active);
        if (set.state.marker.season != nullptr) {
            holders[rowOf(*set.state.marker.season)].push_back(set.state.folder);
        }
        state.hasActive = true;
        state.active = set.state;
    }

    std::vector<Inspected> parked;
    std::vector<Inspected> unreachable;
    for (const Path& name : names) {
        const std::string shown = inspection.shown(name);
        if (!inspection.startsWith(shown, kActiveFolder) ||
            (active != names.end() && name == *active) || !inspection.isDirectory(name)) {
            continue;
        }
        const Season* named = inspection.startsWith(shown, kParkedPrefix)
                                  ? inspection.seasonNamed(withoutCollisionNumber(
                                        std::string_view(shown).substr(kParkedPrefix.size())))
                                  : nullptr;
        Inspected set = inspection.inspect(name);
        const Season* marked = set.state.marker.season;
        if (named == nullptr) {
            // No option reaches it: "textures (2)", "textures_stare".
            unreachable.push_back(std::move(set));
            continue;
        }
        const Season* held = marked != nullptr ? marked : named;
        holders[rowOf(*held)].push_back(shown);
        state.parked.push_back(set.state);
        parked.push_back(std::move(set));
    }

    // A parked set can only be chosen under its marker's season, by its folder's plain name.
    for (const Inspected& set : parked) {
        const Season* season = set.state.marker.season;
        if (season == nullptr) {
            continue;
        }
        const std::string expected = std::string(kParkedPrefix) + std::string(season->key);
        if (inspection.sameName(set.state.folder, expected)) {
            continue;
        }
        const std::string_view key =
            std::string_view(set.state.folder).substr(kParkedPrefix.size());
        // A numbered copy beside another set of its season is the next problem's.
        if (inspection.seasonNamed(withoutCollisionNumber(key)) == season &&
            holders[rowOf(*season)].size() > 1) {
            continue;
        }
        inspection.problems.push_back({.kind = StateProblem::Kind::WrongFolderName,
                                       .folder = set.state.folder,
                                       .season = std::string(season->key),
                                       .expected = expected});
    }

    for (const Inspected& set : unreachable) {
        StateProblem problem{.kind = StateProblem::Kind::Unreachable, .folder = set.state.folder};
        if (const Season* season = set.state.marker.season) {
            problem.season = season->key;
            problem.expected = std::string(kParkedPrefix) + std::string(season->key);
        }
        inspection.problems.push_back(std::move(problem));
        state.parked.push_back(set.state);
    }

    for (std::size_t row = 0; row < kSeasons.size(); ++row) {
        if (holders[row].size() < 2) {
            continue;
        }
        inspection.problems.push_back({.kind = StateProblem::Kind::SeveralFolders,
                                       .season = std::string(kSeasons[row].key),
                                       .folders = holders[row]});
    }
    state.problems = std::move(inspection.problems);
    return state;
}

std::vector<const Season*> seasonsWithASet(const FolderState& state, bool ignoreCase) {
    std::vector<const Season*> seasons;
    for (const Season& season : kSeasons) {
        const std::string folder = std::string(kParkedPrefix) + std::string(season.key);
        const bool parked =
            std::any_of(state.parked.begin(), state.parked.end(), [&](const SetState& set) {
                return ignoreCase ? asciiEqualIgnoringCase(set.folder, folder)
                                  : set.folder == folder;
            });
        const bool active = state.hasActive && state.active.marker.season == &season;
        if (parked || active) {
            seasons.push_back(&season);
        }
    }
    return seasons;
}

}  // namespace switching
