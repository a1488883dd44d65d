#include "switching/folder_state.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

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

bool isMarkerProblem(StateProblem::Kind kind) {
    using Kind = StateProblem::Kind;
    return kind == Kind::MarkerMissing || kind == Kind::MarkerUnreadable ||
           kind == Kind::UnusableMarkerValue || kind == Kind::UnknownSeason;
}

// Whether a listed name starts with "textures" as the file system compares names, or is the
// active set's in any spelling. Checked before a name is converted or sorted: a host's folder
// holds thousands of names that are no set.
bool mayNameASet(const Path& name, bool ignoreCase) {
    static const Path active = asciiPath(kActiveFolder);
    return startsWithName<PathChar>(name, active, ignoreCase) || isActiveFolderName<PathChar>(name);
}

class Inspection {
  public:
    Inspection(FileSystem& files, const Path& directory)
        : files_(files), directory_(directory), ignoreCase_(files.namesIgnoreCase()) {}

    bool startsWith(std::string_view name, std::string_view prefix) const {
        return startsWithName<char>(name, prefix, ignoreCase_);
    }
    const Season* seasonNamed(std::string_view key) const { return seasonOfKey(key); }
    bool isDirectory(const Path& name) const { return files_.isDirectory(directory_ + name); }
    bool isBrokenLink(const Path& name) const { return files_.isBrokenLink(directory_ + name); }
    bool renameMovesLinkTarget(const Path& name) const {
        return files_.renameMovesLinkTarget(directory_ + name);
    }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }

    // Reads the set's marker; a marker that is missing, unreadable or names no season is a
    // problem. named: the season the folder's name gives, if any.
    SetState inspect(const Path& name, const Season* named = nullptr) {
        SetState set{shown(name), readSetMarker(files_, directory_ + name)};
        const MarkerReading& marker = set.marker;
        StateProblem problem{.folder = set.folder,
                             .marker = shown(markerPathIn(name)),
                             .value = marker.value,
                             .folderSeason = named != nullptr ? std::string(named->key) : ""};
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
        return set;
    }

    // A set the swap would refuse to rename, since the system would move the link's target.
    void requireRenamable(const Path& name) {
        if (renameMovesLinkTarget(name)) {
            problems.push_back({.kind = StateProblem::Kind::LinkedSet, .folder = shown(name)});
        }
    }

    std::vector<StateProblem> problems;

  private:
    FileSystem& files_;
    const Path& directory_;
    bool ignoreCase_;
};

// The problem of each group of names that are one name as Windows compares names, in the order
// of names, which is sorted.
void addNamesDifferingInCase(Inspection& inspection, const std::vector<Path>& names) {
    for (std::size_t first = 0; first < names.size(); ++first) {
        StateProblem problem{.kind = StateProblem::Kind::NamesDifferInCase,
                             .folders = {inspection.shown(names[first])}};
        bool groupedBefore = false;
        for (std::size_t other = 0; other < names.size() && !groupedBefore; ++other) {
            const std::string shown = inspection.shown(names[other]);
            if (other != first && sameName(problem.folders.front(), shown, true)) {
                groupedBefore = other < first;
                problem.folders.push_back(shown);
            }
        }
        if (!groupedBefore && problem.folders.size() > 1) {
            inspection.problems.push_back(std::move(problem));
        }
    }
}

}  // namespace

FolderState inspectFolder(FileSystem& files, const Path& programDirectory,
                          std::chrono::milliseconds patience) {
    FolderState state;
    std::unique_ptr<FolderLock> lock;
    waitUntil(
        [&] {
            lock = files.lockFolder(programDirectory, FolderUse::Look);
            return lock != nullptr;
        },
        patience);
    if (!lock) {
        state.switchRunning = true;
        return state;
    }
    Inspection inspection(files, programDirectory);
    std::vector<Path> names = files.listFolder(programDirectory);
    const bool ignoreCase = files.namesIgnoreCase();
    std::erase_if(names, [&](const Path& name) { return !mayNameASet(name, ignoreCase); });
    std::sort(names.begin(), names.end());

    // The folders that hold each season's set: the marker's season, or the name's when the
    // marker says none.
    std::array<std::vector<std::string>, kSeasons.size()> holders;
    // Every set's folder, the active one first.
    std::vector<Path> sets;

    // Of several spellings, "textures" itself where it is one: the one a host in a Wine prefix
    // opens.
    const Path plainActive = asciiPath(kActiveFolder);
    auto active = std::find(names.begin(), names.end(), plainActive);
    if (active == names.end()) {
        active = std::find_if(names.begin(), names.end(),
                              [](const Path& name) { return isActiveFolderName<PathChar>(name); });
    }
    if (active == names.end()) {
        inspection.problems.push_back({.kind = StateProblem::Kind::NoActiveSet});
    } else if (!inspection.isDirectory(*active)) {
        inspection.problems.push_back({.kind = StateProblem::Kind::ActiveIsNotAFolder,
                                       .folder = inspection.shown(*active),
                                       .brokenLink = inspection.isBrokenLink(*active)});
    } else {
        state.active = inspection.inspect(*active);
        state.hasActive = true;
        sets.push_back(*active);
        inspection.requireRenamable(*active);
        if (state.active.marker.season != nullptr) {
            holders[rowOf(*state.active.marker.season)].push_back(state.active.folder);
        }
    }

    // Every name left starts with "textures" as the file system compares names, or is the active
    // set's in another spelling.
    std::vector<SetState> unreachable;
    // Sets at the active set's name in another spelling: listed, and one problem with it below.
    std::vector<SetState> otherSpellings;
    for (const Path& name : names) {
        if (active != names.end() && name == *active) {
            continue;
        }
        const std::string shown = inspection.shown(name);
        if (isActiveFolderName<PathChar>(name)) {
            if (inspection.isDirectory(name)) {
                otherSpellings.push_back(inspection.inspect(name));
                sets.push_back(name);
            }
            continue;
        }
        const Season* named = inspection.startsWith(shown, kParkedPrefix)
                                  ? inspection.seasonNamed(withoutCollisionNumber(
                                        std::string_view(shown).substr(kParkedPrefix.size())))
                                  : nullptr;
        if (!inspection.isDirectory(name)) {
            // Other files may start with "textures"; one at a set's name is in that set's way.
            if (named != nullptr) {
                inspection.problems.push_back({.kind = StateProblem::Kind::SetIsNotAFolder,
                                               .folder = shown,
                                               .brokenLink = inspection.isBrokenLink(name)});
            }
            continue;
        }
        SetState set = inspection.inspect(name, named);
        sets.push_back(name);
        inspection.requireRenamable(name);
        const Season* marked = set.marker.season;
        if (named == nullptr) {
            // No option reaches it: "textures (2)", "textures_stare".
            unreachable.push_back(std::move(set));
            continue;
        }
        // A set whose marker names another season than its name is one problem, its wrong name
        // below, and holds no season: counted for its marker's season as well, it would also be
        // "more than one folder" of that season, with a step that moves the right set away.
        if (marked == nullptr || marked == named) {
            holders[rowOf(*named)].push_back(shown);
        }
        state.parked.push_back(std::move(set));
    }

    // A parked set can only be chosen under its marker's season, by its folder's plain name.
    for (const SetState& set : state.parked) {
        const Season* season = set.marker.season;
        if (season == nullptr) {
            continue;
        }
        // "textures_Zima" is winter's folder, as Windows sees it.
        if (seasonOfFolder(set.folder, ignoreCase) == season) {
            continue;
        }
        const std::string expected = parkedFolderName(season->key);
        const std::string_view key = std::string_view(set.folder).substr(kParkedPrefix.size());
        const Season* named = inspection.seasonNamed(withoutCollisionNumber(key));
        // A numbered copy beside another set of its season is the next problem's.
        if (named == season && holders[rowOf(*season)].size() > 1) {
            continue;
        }
        inspection.problems.push_back({.kind = StateProblem::Kind::WrongFolderName,
                                       .folder = set.folder,
                                       .season = std::string(season->key),
                                       .expected = expected,
                                       .folders = holders[rowOf(*season)],
                                       .folderSeason = std::string(named->key)});
    }

    // A folder's marker matters only where the folder is a season's one set: a folder no option
    // reaches, or a numbered copy beside another set of its season, is moved away or renamed by
    // the step its own problem gives, and its marker with it.
    std::vector<std::string> markerMoot;
    for (SetState& set : unreachable) {
        markerMoot.push_back(set.folder);
        StateProblem problem{.kind = StateProblem::Kind::Unreachable, .folder = set.folder};
        if (const Season* season = set.marker.season) {
            problem.season = season->key;
            problem.expected = parkedFolderName(season->key);
        }
        inspection.problems.push_back(std::move(problem));
        state.parked.push_back(std::move(set));
    }
    std::move(otherSpellings.begin(), otherSpellings.end(), std::back_inserter(state.parked));

    // Names that differ in letter case only: a swap renames neither, whatever they hold. Where
    // they are all that one season has, this says it instead of the next problem.
    addNamesDifferingInCase(inspection, names);
    for (std::size_t row = 0; row < kSeasons.size(); ++row) {
        const bool oneName = std::any_of(
            inspection.problems.begin(), inspection.problems.end(), [&](const StateProblem& p) {
                return p.kind == StateProblem::Kind::NamesDifferInCase && p.folders == holders[row];
            });
        if (holders[row].size() < 2 || oneName) {
            continue;
        }
        for (const std::string& folder : holders[row]) {
            const std::string_view key =
                std::string_view(folder).substr(std::min(folder.size(), kParkedPrefix.size()));
            if (withoutCollisionNumber(key) != key) {
                markerMoot.push_back(folder);
            }
        }
        inspection.problems.push_back({.kind = StateProblem::Kind::SeveralFolders,
                                       .season = std::string(kSeasons[row].key),
                                       .folders = holders[row]});
    }
    std::erase_if(inspection.problems, [&](const StateProblem& problem) {
        return isMarkerProblem(problem.kind) &&
               std::find(markerMoot.begin(), markerMoot.end(), problem.folder) != markerMoot.end();
    });
    // A switch refuses to move a held set: one question for every set at once.
    std::vector<Path> paths;
    for (const Path& name : sets) {
        paths.push_back(programDirectory + name);
    }
    const std::vector<Holder> programs =
        paths.empty() ? std::vector<Holder>{} : files.programsHolding(paths);
    for (std::size_t index = 0; index < sets.size(); ++index) {
        StateProblem problem{.kind = StateProblem::Kind::SetInUse,
                             .folder = inspection.shown(sets[index])};
        for (const Holder& holder : programs) {
            if (std::find(holder.folders.begin(), holder.folders.end(), index) !=
                holder.folders.end()) {
                problem.holders.push_back({.program = holder.program, .pid = holder.pid});
            }
        }
        if (!problem.holders.empty()) {
            inspection.problems.push_back(std::move(problem));
        }
    }
    state.problems = std::move(inspection.problems);
    return state;
}

void waitWhileASwapRuns(FileSystem& files, const Path& programDirectory,
                        const std::function<bool()>& stop) {
    // No deadline of its own: a swap ends, or the one waiting stops.
    constexpr std::chrono::hours kUntilStopped{24};
    waitUntil(
        [&] {
            if (stop()) {
                return true;
            }
            try {
                return files.lockFolder(programDirectory, FolderUse::Look) != nullptr;
            } catch (const FileError&) {
                return true;  // the read that follows says why
            }
        },
        kUntilStopped);
}

std::vector<const Season*> seasonsWithASet(const FolderState& state, bool ignoreCase) {
    std::vector<const Season*> seasons;
    for (const Season& season : kSeasons) {
        const bool parked = std::any_of(
            state.parked.begin(), state.parked.end(),
            [&](const SetState& set) { return seasonOfFolder(set.folder, ignoreCase) == &season; });
        const bool active = state.hasActive && state.active.marker.season == &season;
        if (parked || active) {
            seasons.push_back(&season);
        }
    }
    return seasons;
}

}  // namespace switching
