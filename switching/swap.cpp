#include "switching/swap.h"

#include <limits>
#include <optional>

#include "switching/marker.h"
#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

using platform::Path;
using platform::RenameResult;

// How much of a folder name made of a marker value a message shows.
constexpr std::size_t kShownNameCharacters = kParkedPrefix.size() + kShownValueCharacters + 8;

// The refusal of a marker value that cannot end a folder name.
SwapError unusableMarkerValue(platform::FileSystem& files, const MarkerValue& marker) {
    return SwapError("Plik " + files.toUtf8(activeMarkerPath()) +
                     " podaje nieprawidłową porę roku: „" + shownValue(files, marker) + "”");
}

class Swap {
  public:
    Swap(platform::FileSystem& files, const SwapRequest& request)
        : files_(files), request_(request), directory_(request.programDirectory) {}

    Path inDirectory(const Path& name) const { return directory_ + name; }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }
    std::string shownName(const Path& name) const {
        return shortenedText(files_.toUtf8(name), kShownNameCharacters);
    }

    // How a rename ended on disk.
    struct Moved {
        RenameResult result;  // done only when the folder lies at the target
        // Set when the folder lies under neither name: where it is, or empty when unknown.
        std::optional<Path> strandedAt;
    };

    // The shell may report success after the user cancelled, or after it gave the folder another
    // name because the target was taken, so a rename counts only once the disk shows it. A folder
    // that landed under another name is moved back, since that name would not match its marker.
    Moved renameChecked(const Path& from, const Path& to) {
        const Path collided = firstFreeCollisionName(to);
        const RenameResult result = request_.rename(from, to);
        if (!result.done() || liesAt(to, from)) {
            return {result, {}};
        }
        if (files_.exists(from)) {
            return {{RenameResult::Status::Failed, "folder nie został przeniesiony"}, {}};
        }
        if (!liesAt(collided, from)) {
            return {{RenameResult::Status::Failed, "system przeniósł folder pod nieznaną nazwę"},
                    Path{}};
        }
        const std::string renamed =
            "system nadał folderowi nazwę " + shown(platform::fileNameOf(collided));
        const RenameResult back = request_.rename(collided, from);
        if (back.done() && liesAt(from, collided)) {
            return {{RenameResult::Status::Failed, renamed + ", cofnięto to"}, {}};
        }
        const std::string reason = back.done() ? "folder nie został przeniesiony" : back.reason;
        return {{RenameResult::Status::Failed,
                 renamed + " i nie udało się tego cofnąć (" + reason + ")"},
                files_.isDirectory(collided) ? collided : Path{}};
    }

    // What the user has to do about a folder stranded under a name that is not rightName.
    std::string manualFix(const Path& strandedAt, const Path& rightName) const {
        if (strandedAt.empty()) {
            return "Znajdź go w katalogu " + shown(directory_) + " i zmień ręcznie jego nazwę na " +
                   shown(platform::fileNameOf(rightName));
        }
        return "Zmień ręcznie nazwę folderu " + shown(strandedAt) + " na " + shown(rightName);
    }

    // Windows will not move a folder while the host has one of its files open; the shell has
    // said so in its own window, this says what to do about it.
    std::string inUseAdvice(const RenameResult& result) const {
        if (result.status != RenameResult::Status::InUse) {
            return {};
        }
        return ". Pliki tego zestawu są otwarte w innym programie: zamknij symulator i " +
               request_.retryAdvice;
    }

    // The shell cannot take a path of MAX_PATH characters or more, and its codes for that are
    // ambiguous (nor can the marker be opened by such a path), so such a path is refused before
    // anything is read or renamed.
    void requireShortEnough(const Path& name) const {
        const std::size_t longest = files_.longestRenamePath();
        if (directory_.size() + name.size() <= longest) {
            return;
        }
        std::string message = "Ścieżka katalogu programu " + shown(directory_) +
                              " jest za długa (" + std::to_string(directory_.size()) +
                              " znaków): " + shownName(name) + " miałby w nim ścieżkę długości " +
                              std::to_string(directory_.size() + name.size()) +
                              " znaków, a system pozwala najwyżej na " + std::to_string(longest);
        if (name.size() < longest) {
            message +=
                ". Przenieś program razem z folderami tekstur do katalogu, którego ścieżka "
                "ma najwyżej " +
                std::to_string(longest - name.size()) + " znaków";
        }
        throw SwapError(message);
    }

    // Parks the active set under the first free name of parkedName, " (2)", " (3)", ...
    Path park(const Path& active, const Path& parkedName) {
        for (unsigned number = 1;; ++number) {
            const Path candidate = collisionName(parkedName, number);
            const Path target = inDirectory(candidate);
            if (files_.exists(target)) {
                continue;
            }
            requireShortEnough(candidate);
            const Moved moved = renameChecked(active, target);
            if (moved.result.done()) {
                return candidate;
            }
            // Taken between the check and the rename: try the next number. A shell that calls a
            // free name taken would otherwise be asked forever.
            if (moved.result.status == RenameResult::Status::TargetExists &&
                files_.exists(target) && number < std::numeric_limits<unsigned>::max()) {
                continue;
            }
            const std::string failure = "Nie udało się zmienić nazwy folderu textures na " +
                                        shownName(candidate) + ": " + moved.result.reason;
            if (moved.strandedAt) {
                throw SwapError(failure + ". " + manualFix(*moved.strandedAt, active) +
                                inUseAdvice(moved.result));
            }
            throw SwapError(failure + ". Nic nie zostało zmienione" + inUseAdvice(moved.result));
        }
    }

    // With no one to ask, nothing is renamed that needed asking.
    bool confirmed(Question question, const std::string& text, bool yesIsDefault) const {
        return request_.confirm && request_.confirm({question, text, yesIsDefault});
    }

  private:
    // Whether the folder that was at oldName now lies at name.
    bool liesAt(const Path& name, const Path& oldName) {
        return files_.isDirectory(name) && !files_.exists(oldName);
    }

    // The name the shell gives a folder whose target is taken.
    Path firstFreeCollisionName(const Path& name) {
        unsigned number = 2;
        while (files_.exists(collisionName(name, number)) &&
               number < std::numeric_limits<unsigned>::max()) {
            ++number;
        }
        return collisionName(name, number);
    }

    platform::FileSystem& files_;
    const SwapRequest& request_;
    const Path& directory_;
};

// No active set: what an interrupted swap, a failed roll-back or a rename by hand leaves. The
// chosen set can be made active with one rename.
SwapResult activateWithoutActiveSet(platform::FileSystem& files, Swap& swap,
                                    const SwapRequest& request) {
    const Path active = swap.inDirectory(platform::asciiPath(kActiveFolder));
    const Path chosenName =
        platform::asciiPath(kParkedPrefix) + platform::asciiPath(request.chosenKey);
    const Path chosen = swap.inDirectory(chosenName);
    // A file called "textures" is in the way of the rename; the user has to look at it.
    if (files.exists(active) || !files.isDirectory(chosen)) {
        throw SwapError("W katalogu programu " + files.toUtf8(request.programDirectory) +
                        " nie ma folderu textures");
    }
    const std::string question =
        "W katalogu programu " + files.toUtf8(request.programDirectory) +
        " nie ma aktywnego zestawu tekstur (folderu textures). Czy zrobić aktywnym wybrany "
        "zestaw z folderu " +
        files.toUtf8(chosenName) + "?";
    if (!swap.confirmed(Question::ActivateWithoutActiveSet, question, true)) {
        return {SwapOutcome::Declined, {}, {}};
    }
    const auto moved = swap.renameChecked(chosen, active);
    if (moved.result.done()) {
        return {SwapOutcome::Activated, {}, chosenName};
    }
    const std::string failure = "Nie udało się zmienić nazwy folderu " + files.toUtf8(chosenName) +
                                " na textures: " + moved.result.reason;
    if (moved.strandedAt) {
        throw SwapError(failure + ". " + swap.manualFix(*moved.strandedAt, chosen) +
                        swap.inUseAdvice(moved.result));
    }
    throw SwapError(failure + ". Nic nie zostało zmienione" + swap.inUseAdvice(moved.result));
}

SwapResult swapSets(platform::FileSystem& files, Swap& swap, const SwapRequest& request) {
    const MarkerValue marker = readMarker(files, swap.inDirectory(activeMarkerPath()));
    const std::string& currentKey = marker.text;
    if (!isUsableMarkerValue(files, marker)) {
        throw unusableMarkerValue(files, marker);
    }
    const Path currentName = files.fromMarkerBytes(currentKey);

    const std::string_view chosenKey = request.chosenKey;
    const bool sameSeason = files.namesIgnoreCase() ? asciiEqualIgnoringCase(currentKey, chosenKey)
                                                    : currentKey == chosenKey;
    if (sameSeason) {
        return {SwapOutcome::AlreadyActive, {}, {}};
    }

    const Path prefix = platform::asciiPath(kParkedPrefix);
    const Path active = swap.inDirectory(platform::asciiPath(kActiveFolder));
    const Path chosenName = prefix + platform::asciiPath(chosenKey);
    const Path chosen = swap.inDirectory(chosenName);
    if (!files.isDirectory(chosen)) {
        throw SwapError("Nie ma folderu " + files.toUtf8(chosenName) + " z wybraną porą roku");
    }
    swap.requireShortEnough(prefix + currentName);

    // The format allows any value, but a set parked under a name that is no season's folder can
    // never be chosen again; the user decides, knowing that.
    if (seasonOfKey(currentKey, files.namesIgnoreCase()) == nullptr) {
        const std::string question =
            "Plik " + files.toUtf8(activeMarkerPath()) + " podaje porę roku „" +
            shownValue(files, marker) +
            "”, której nie ma wśród pór roku Zmieniacza (wiosna, lato, jesien, zima). Obecny "
            "zestaw tekstur zostanie odłożony do folderu " +
            files.toUtf8(prefix) + shownValue(files, marker) +
            ", którego Zmieniacz nie będzie mógł później wybrać. Czy mimo to kontynuować?";
        if (!swap.confirmed(Question::ParkUnderUnknownSeason, question, false)) {
            return {SwapOutcome::Declined, {}, {}};
        }
    }

    const Path parkedName = swap.park(active, prefix + currentName);
    const Path parked = swap.inDirectory(parkedName);

    const auto activated = swap.renameChecked(chosen, active);
    if (activated.result.done()) {
        return {SwapOutcome::Swapped, parkedName, chosenName};
    }
    std::string failure = "Nie udało się zmienić nazwy folderu " + files.toUtf8(chosenName) +
                          " na textures: " + activated.result.reason;
    if (activated.strandedAt) {
        failure += ". " + swap.manualFix(*activated.strandedAt, chosen);
    }
    const std::string advice = swap.inUseAdvice(activated.result);
    const auto restored = swap.renameChecked(parked, active);
    if (restored.result.done()) {
        throw SwapError(failure + ". Przywrócono poprzedni zestaw tekstur" + advice);
    }
    failure +=
        ". Nie udało się też przywrócić poprzedniego zestawu (" + restored.result.reason + ")";
    if (restored.strandedAt) {
        throw SwapError(failure + ". " + swap.manualFix(*restored.strandedAt, active) + advice);
    }
    throw SwapError(failure + ": leży on teraz w folderze " + files.toUtf8(parked) +
                    ". Zmień ręcznie nazwę tego folderu na " + files.toUtf8(active) + advice);
}

}  // namespace

Path collisionName(const Path& name, unsigned number) {
    if (number <= 1) {
        return name;
    }
    return name + platform::asciiPath(" (" + std::to_string(number) + ")");
}

SwapResult switchSeason(platform::FileSystem& files, const SwapRequest& request) {
    // Held from the marker read to the last rename: a second swap in the same folder would read
    // a marker the first one is about to move, or find its folders gone halfway.
    const auto lock = files.lockFolder(request.programDirectory);
    if (!lock) {
        throw SwapError("W katalogu " + files.toUtf8(request.programDirectory) +
                        " trwa już inna zmiana zestawu tekstur. Poczekaj, aż się skończy");
    }
    Swap swap(files, request);
    // The longest paths known before the marker is read; the parked name is checked once it is.
    swap.requireShortEnough(activeMarkerPath());
    swap.requireShortEnough(platform::asciiPath(kParkedPrefix) +
                            platform::asciiPath(request.chosenKey));
    if (!files.isDirectory(swap.inDirectory(platform::asciiPath(kActiveFolder)))) {
        return activateWithoutActiveSet(files, swap, request);
    }
    return swapSets(files, swap, request);
}

}  // namespace switching
