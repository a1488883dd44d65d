#include "switching/swap.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

// How much of a folder name made of a marker value a message shows.
constexpr std::size_t kShownNameCharacters = kParkedPrefix.size() + kShownValueCharacters + 8;

// Thrown inside the swap to end it with nothing renamed; switchSeason returns it as data.
struct Refused {
    Refusal refusal;
};
struct Failed {
    SwapFailure failure;
};

class Swap {
  public:
    Swap(FileSystem& files, const SwapRequest& request)
        : files_(files), request_(request), directory_(request.programDirectory) {}

    Path inDirectory(const Path& name) const { return directory_ + name; }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }
    std::string shownName(const Path& name) const {
        return shortenedText(files_.toUtf8(name), kShownNameCharacters);
    }
    std::string directory() const { return shown(directory_); }
    FileSystem& files() const { return files_; }
    const SwapRequest& request() const { return request_; }

    [[noreturn]] void refuse(Refusal refusal) const {
        refusal.directory = directory();
        throw Refused{std::move(refusal)};
    }

    // The shell may report success after the user cancelled, or after it gave the folder another
    // name because the target was taken, so a rename counts only once the disk shows it. A folder
    // that landed under another name is moved back, since that name would not match its marker.
    // Returns the failure, or nothing when the folder lies at `to`.
    std::optional<RenameFailure> renameChecked(const Path& fromName, const Path& toName) {
        const Path from = inDirectory(fromName);
        const Path to = inDirectory(toName);
        RenameFailure failure;
        failure.fromName = shownName(fromName);
        failure.toName = shownName(toName);
        failure.rightPath = shown(from);
        failure.rightName = shown(fromName);
        const Path collided = firstFreeCollisionName(to);
        failure.result = request_.rename(from, to);
        if (failure.result.done() && liesAt(to, from)) {
            return std::nullopt;
        }
        if (!failure.result.done()) {
            return failure;
        }
        if (files_.exists(from)) {
            failure.kind = RenameFailure::Kind::NotMoved;
            return failure;
        }
        if (!liesAt(collided, from)) {
            failure.kind = RenameFailure::Kind::MovedElsewhere;
            failure.strandedAt = std::string();
            return failure;
        }
        failure.shellName = shown(fileNameOf(collided));
        failure.undo = request_.rename(collided, from);
        if (failure.undo.done() && liesAt(from, collided)) {
            failure.kind = RenameFailure::Kind::RenamedByShell;
            return failure;
        }
        failure.kind = RenameFailure::Kind::ShellNameNotUndone;
        failure.strandedAt = files_.isDirectory(collided) ? shown(collided) : std::string();
        return failure;
    }

    // An item that is no folder at a set's name is the user's to look at: a file or a link to
    // nothing cannot be made active, and must not be passed over as if it were a taken set.
    void requireNoItemInTheWay(const Path& name) const {
        const Path path = inDirectory(name);
        if (files_.exists(path) && !files_.isDirectory(path)) {
            refuse({.kind = isActiveFolderName<PathChar>(name) ? Refusal::Kind::ActiveIsNotAFolder
                                                               : Refusal::Kind::SetIsNotAFolder,
                    .folder = shownName(name),
                    .brokenLink = files_.isBrokenLink(path)});
        }
    }

    // A set that is a link which the system's rename would not move itself (Wine moves the
    // link's target in its place and leaves the link broken) is refused, never renamed.
    void requireRenamable(const Path& name) const {
        if (files_.renameMovesLinkTarget(inDirectory(name))) {
            refuse({.kind = Refusal::Kind::LinkedSet, .folder = shownName(name)});
        }
    }

    // Two listed names that differ in letter case only are two sets, and which of them a rename
    // takes is the system's choice (Wine's, on a Linux disk): neither is renamed.
    void requireOneSpelling(const Path& name) {
        const std::string wanted = shown(name);
        std::vector<std::string> spellings;
        for (const Path& listed : listedNames()) {
            if (sameName(shown(listed), wanted, true)) {
                std::string spelling = shownName(listed);
                // By name: the listing comes in no order.
                const auto at = std::upper_bound(spellings.begin(), spellings.end(), spelling);
                spellings.insert(at, std::move(spelling));
            }
        }
        if (spellings.size() > 1) {
            refuse({.kind = Refusal::Kind::NamesDifferInCase,
                    .folder = shownName(name),
                    .folders = std::move(spellings)});
        }
    }

    // Both checks for a set that is to be renamed.
    void requireRenamableSet(const Path& name) {
        requireOneSpelling(name);
        requireRenamable(name);
    }

    // The shell cannot take a path of MAX_PATH characters or more, and its codes for that are
    // ambiguous (nor can the marker be opened by such a path), so such a path is refused before
    // anything is read or renamed. namedBy: the marker whose value gave the name, if one did.
    void requireShortEnough(const Path& name, const std::string& namedBy = {}) const {
        const std::size_t longest = files_.longestRenamePath();
        if (directory_.size() + name.size() <= longest) {
            return;
        }
        refuse({.kind = Refusal::Kind::PathTooLong,
                .folder = shownName(name),
                .marker = namedBy,
                .directoryLength = directory_.size(),
                .pathLength = directory_.size() + name.size(),
                .longest = longest});
    }

    // Linux renames a folder whatever holds it, and a running host would go on with its files
    // under another name: the folders about to move are asked about right before the first
    // rename, and nothing moves while a program holds one of them.
    void requireNotHeld(const std::vector<Path>& names) const {
        std::vector<Path> paths;
        for (const Path& name : names) {
            paths.push_back(inDirectory(name));
        }
        std::vector<Holder> holders = files_.programsHolding(paths);
        if (holders.empty()) {
            return;
        }
        // Only the held ones are named, each holder's indices turned to theirs.
        std::vector<std::size_t> heldIndex(names.size(), names.size());
        Refusal refusal{.kind = Refusal::Kind::SetInUse};
        for (Holder& holder : holders) {
            for (std::size_t& folder : holder.folders) {
                if (heldIndex[folder] == names.size()) {
                    heldIndex[folder] = refusal.folders.size();
                    refusal.folders.push_back(shownName(names[folder]));
                }
                folder = heldIndex[folder];
            }
        }
        refusal.holders = std::move(holders);
        refuse(std::move(refusal));
    }

    // With no one to ask, nothing is renamed that needed asking.
    bool confirmed(Confirmation confirmation) {
        confirmation.directory = directory();
        confirmation.chosenKey = request_.chosenKey;
        if (request_.confirm && request_.confirm(confirmation)) {
            return true;
        }
        declined_ = std::move(confirmation);
        return false;
    }

    SwapResult declined() {
        SwapResult result;
        result.outcome = SwapResult::Outcome::Declined;
        result.declined = std::move(declined_);
        return result;
    }

    // The names in the program directory, listed once, before the first rename; empty when the
    // folder cannot be listed, which leaves the file system's own refusal to replace a name.
    const std::vector<Path>& listedNames() {
        if (!listed_) {
            listed_.emplace();
            try {
                *listed_ = files_.listFolder(directory_);
            } catch (const FileError&) {
                listed_->clear();
            }
        }
        return *listed_;
    }

    // The first listed name that is name in some letter case, as it is spelled on disk.
    std::optional<Path> listedSpelling(const Path& name) {
        const std::string wanted = shown(name);
        for (const Path& listed : listedNames()) {
            if (sameName(shown(listed), wanted, true)) {
                return listed;
            }
        }
        return std::nullopt;
    }

    // The item that takes name, as it is spelled on disk: where the file system tells case
    // apart, name itself or one whose name differs in letter case only, which Windows, and a host
    // in a Wine prefix, take for the same name; where it ignores case, whichever spelling the
    // system finds. Empty when name is free.
    std::optional<Path> holderOf(const Path& name) {
        const bool there = files_.exists(inDirectory(name));
        if (there && !files_.namesIgnoreCase()) {
            return name;
        }
        if (!there && files_.namesIgnoreCase()) {
            return std::nullopt;
        }
        const std::optional<Path> spelling = listedSpelling(name);
        return spelling || !there ? spelling : std::optional<Path>(name);
    }

    // The active set's folder as it is spelled on disk ("Textures" is the host's "textures" on
    // Windows, and in a Wine prefix on a Linux disk), or "textures" where none is listed. Two
    // spellings are two sets, of which Windows sees one: every switch refuses, whichever of
    // them it would rename or make active.
    void findActive() {
        active_ = asciiPath(kActiveFolder);
        if (const std::optional<Path> spelling = listedSpelling(active_)) {
            active_ = *spelling;
        }
        requireOneSpelling(active_);
    }
    const Path& active() const { return active_; }

    // The name the shell gives a folder whose target is taken.
    Path firstFreeCollisionName(const Path& name) {
        unsigned number = 2;
        while (files_.exists(collisionName(name, number)) &&
               number < std::numeric_limits<unsigned>::max()) {
            ++number;
        }
        return collisionName(name, number);
    }

  private:
    // Whether the folder that was at oldName now lies at name.
    bool liesAt(const Path& name, const Path& oldName) {
        return files_.isDirectory(name) && !files_.exists(oldName);
    }

    FileSystem& files_;
    const SwapRequest& request_;
    const Path& directory_;
    std::optional<Confirmation> declined_;
    std::optional<std::vector<Path>> listed_;
    Path active_;
};

// The name a set is made active under, exactly so spelled.
const Path& activeName() {
    static const Path name = asciiPath(kActiveFolder);
    return name;
}

Path chosenFolderName(const SwapRequest& request) {
    return parkedFolderPath(asciiPath(request.chosenKey));
}

// The chosen season's set: "textures_<key>", which a file system that ignores case finds in any
// case, named as it lies. Where case counts, a set made on Windows may lie in "textures_Zima":
// then the folder whose name chooses the season, the key's own spelling first, else the first by
// name (the state reports two such folders as two sets of one season).
Path chosenFolder(Swap& swap) {
    FileSystem& files = swap.files();
    const Path plain = chosenFolderName(swap.request());
    if (files.namesIgnoreCase()) {
        return swap.listedSpelling(plain).value_or(plain);
    }
    // An item at the plain name is refused as it lies, not passed over.
    if (files.exists(swap.inDirectory(plain))) {
        return plain;
    }
    const Season* chosen = seasonOfKey(swap.request().chosenKey);
    std::optional<Path> found;
    for (const Path& name : swap.listedNames()) {
        if (chosen != nullptr && seasonOfFolder(swap.shown(name), false) == chosen &&
            (!found || name < *found) && files.isDirectory(swap.inDirectory(name))) {
            found = name;
        }
    }
    return found.value_or(plain);
}

// A set made active must be parkable again under its own season's folder, so its marker is read
// first; anything else is the user's decision, knowing that.
bool chosenMarkerAccepted(Swap& swap, const Path& chosenName) {
    MarkerReading reading = readSetMarker(swap.files(), swap.inDirectory(chosenName));
    const bool matches = reading.kind == MarkerReading::Kind::Season &&
                         reading.season == seasonOfKey(swap.request().chosenKey);
    if (matches) {
        return true;
    }
    return swap.confirmed({.question = Confirmation::Question::ActivateMismatchedSet,
                           .yesIsDefault = false,
                           .folder = swap.shown(chosenName),
                           .marker = swap.shown(markerPathIn(chosenName)),
                           .chosenMarker = std::move(reading)});
}

// No active set: what an interrupted swap, a failed roll-back or a rename by hand leaves. The
// chosen set can be made active with one rename.
SwapResult activateWithoutActiveSet(Swap& swap) {
    FileSystem& files = swap.files();
    const Path chosenName = chosenFolder(swap);
    // Not a folder, since this way is taken only without one.
    swap.requireNoItemInTheWay(swap.active());
    swap.requireNoItemInTheWay(chosenName);
    if (!files.isDirectory(swap.inDirectory(chosenName))) {
        swap.refuse({.kind = Refusal::Kind::NoActiveSet, .folder = swap.shown(chosenName)});
    }
    swap.requireRenamableSet(chosenName);
    if (!swap.confirmed({.question = Confirmation::Question::ActivateWithoutActiveSet,
                         .yesIsDefault = true,
                         .folder = swap.shown(chosenName)}) ||
        !chosenMarkerAccepted(swap, chosenName)) {
        return swap.declined();
    }
    swap.requireNotHeld({chosenName});
    if (auto failure = swap.renameChecked(chosenName, activeName())) {
        throw Failed{{.step = SwapFailure::Step::ActivateWithoutActiveSet,
                      .directory = swap.directory(),
                      .failure = std::move(*failure)}};
    }
    SwapResult result;
    result.outcome = SwapResult::Outcome::Activated;
    result.activated = swap.shown(chosenName);
    return result;
}

// Parks the active set under the first free name of parkedName, " (2)", " (3)", ...; a taken
// name is asked about first. Refused while a program holds the active or the chosen set, which
// moves next.
std::optional<Path> park(Swap& swap, const Path& parkedName, const std::string& namedBy,
                         const Path& chosenName) {
    FileSystem& files = swap.files();
    bool asked = false;
    bool holdersChecked = false;
    for (unsigned number = 1;; ++number) {
        const Path candidate = collisionName(parkedName, number);
        // The set's own name; any item merely takes a numbered one.
        if (number == 1) {
            swap.requireNoItemInTheWay(candidate);
        }
        if (swap.holderOf(candidate)) {
            continue;
        }
        swap.requireShortEnough(candidate, namedBy);
        if (number > 1 && !asked) {
            asked = true;
            if (!swap.confirmed(
                    {.question = Confirmation::Question::ParkUnderCollisionName,
                     .yesIsDefault = false,
                     .folder = swap.shownName(candidate),
                     .taken = swap.shownName(swap.holderOf(parkedName).value_or(parkedName)),
                     .active = swap.shownName(swap.active())})) {
                return std::nullopt;
            }
        }
        if (!holdersChecked) {
            holdersChecked = true;
            swap.requireNotHeld({swap.active(), chosenName});
        }
        auto failure = swap.renameChecked(swap.active(), candidate);
        if (!failure) {
            return candidate;
        }
        // Taken between the check and the rename: try the next number. A shell that calls a
        // free name taken would otherwise be asked forever.
        if (failure->kind == RenameFailure::Kind::Refused &&
            failure->result.status == RenameResult::Status::TargetExists &&
            files.exists(swap.inDirectory(candidate)) &&
            number < std::numeric_limits<unsigned>::max()) {
            continue;
        }
        throw Failed{{.step = SwapFailure::Step::Park,
                      .directory = swap.directory(),
                      .failure = std::move(*failure)}};
    }
}

SwapResult swapSets(Swap& swap) {
    FileSystem& files = swap.files();
    const SwapRequest& request = swap.request();
    const Path markerPath = markerPathIn(swap.active());
    const std::string markerShown = swap.shown(markerPath);
    MarkerValue marker;
    try {
        marker = readMarker(files, swap.inDirectory(markerPath));
    } catch (const FileError& error) {
        swap.refuse(
            {.kind = Refusal::Kind::UnreadableMarker, .marker = markerShown, .error = error});
    }
    if (!isUsableMarkerValue(files, marker)) {
        swap.refuse({.kind = Refusal::Kind::UnusableMarkerValue,
                     .marker = markerShown,
                     .value = shownValue(files, marker)});
    }
    const std::string& currentKey = marker.text;
    const Season* current = seasonOfKey(currentKey);
    if (current != nullptr && current == seasonOfKey(request.chosenKey)) {
        SwapResult result;
        result.outcome = SwapResult::Outcome::AlreadyActive;
        return result;
    }

    const Path chosenName = chosenFolder(swap);
    swap.requireNoItemInTheWay(chosenName);
    if (!files.isDirectory(swap.inDirectory(chosenName))) {
        swap.refuse({.kind = Refusal::Kind::ChosenMissing, .folder = swap.shown(chosenName)});
    }
    swap.requireRenamable(swap.active());  // its one spelling is known from the start
    swap.requireRenamableSet(chosenName);
    // Where case counts, "Zima" parks under the key as the table spells it, the name every
    // program looks for first; Windows keeps the value, which names that same folder there.
    const Path parkedName = parkedFolderPath(current != nullptr && !files.namesIgnoreCase()
                                                 ? asciiPath(current->key)
                                                 : files.fromMarkerBytes(currentKey));
    swap.requireShortEnough(parkedName, markerShown);

    if (!chosenMarkerAccepted(swap, chosenName)) {
        return swap.declined();
    }
    // The format allows any value, but a set parked under a name that is no season's folder can
    // never be chosen again; the user decides, knowing that.
    if (current == nullptr &&
        !swap.confirmed({.question = Confirmation::Question::ParkUnderUnknownSeason,
                         .yesIsDefault = false,
                         .folder = parkedFolderName(shownValue(files, marker)),
                         .marker = markerShown,
                         .value = shownValue(files, marker)})) {
        return swap.declined();
    }

    const std::optional<Path> parked = park(swap, parkedName, markerShown, chosenName);
    if (!parked) {
        return swap.declined();
    }
    auto activationFailure = swap.renameChecked(chosenName, activeName());
    if (!activationFailure) {
        SwapResult result;
        result.outcome = SwapResult::Outcome::Swapped;
        result.parkedFrom = swap.shown(swap.active());
        result.parkedAs = swap.shown(*parked);
        result.activated = swap.shown(chosenName);
        return result;
    }
    SwapFailure failure{.step = SwapFailure::Step::Activate,
                        .directory = swap.directory(),
                        .failure = std::move(*activationFailure),
                        .restore = swap.renameChecked(*parked, swap.active()),
                        .parkedPath = swap.shown(swap.inDirectory(*parked)),
                        .activePath = swap.shown(swap.inDirectory(swap.active()))};
    // A former set stranded by the roll-back belongs at its own name, where it was going.
    if (failure.restore) {
        failure.restore->rightPath = failure.activePath;
        failure.restore->rightName = swap.shown(swap.active());
    }
    throw Failed{std::move(failure)};
}

}  // namespace

Path collisionName(const Path& name, unsigned number) {
    if (number <= 1) {
        return name;
    }
    return name + asciiPath(" (" + std::to_string(number) + ")");
}

SwapResult switchSeason(FileSystem& files, const SwapRequest& request) {
    Swap swap(files, request);
    SwapResult result;
    try {
        // Held from the marker read to the last rename: a second swap in the same folder would
        // read a marker the first one is about to move, or find its folders gone halfway.
        // Only another swap turns this one away; looks already reading are waited for.
        std::unique_ptr<FolderLock> lock;
        try {
            lock = files.lockFolder(request.programDirectory, FolderUse::Switch);
            if (lock && !waitUntil([&] { return !lock->looksRunning(); }, request.looksPatience)) {
                swap.refuse({.kind = Refusal::Kind::LookNotEnding});
            }
        } catch (const FileError& error) {
            // A lock file's failure is the lock file's, which the player may have to remove.
            swap.refuse({.kind = Refusal::Kind::LockFailed,
                         .folder = swap.shown(error.path()),
                         .error = error});
        }
        if (!lock) {
            swap.refuse({.kind = Refusal::Kind::AnotherSwapRunning});
        }
        swap.findActive();
        // The longest paths known before the marker is read; the parked name is checked once it
        // is.
        swap.requireShortEnough(markerPathIn(swap.active()));
        swap.requireShortEnough(chosenFolderName(request));
        if (!files.isDirectory(swap.inDirectory(swap.active()))) {
            return activateWithoutActiveSet(swap);
        }
        return swapSets(swap);
    } catch (Refused& refused) {
        result.outcome = SwapResult::Outcome::Refused;
        result.refusal = std::move(refused.refusal);
    } catch (Failed& failed) {
        result.outcome = SwapResult::Outcome::Failed;
        result.failure = std::move(failed.failure);
    }
    return result;
}

}  // namespace switching
