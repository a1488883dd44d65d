#include "switching/swap.h"

#include <limits>

#include "switching/marker.h"
#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

using platform::Path;
using platform::RenameResult;

bool asciiEqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

class Swap {
  public:
    Swap(platform::FileSystem& files, const Path& directory, const RenameFunction& rename)
        : files_(files), directory_(directory), rename_(rename) {}

    Path inDirectory(const Path& name) const { return directory_ + name; }
    std::string shown(const Path& path) const { return files_.toUtf8(path); }

    // The shell may report success after the user cancelled, so a rename counts only once the
    // disk shows it.
    RenameResult renameChecked(const Path& from, const Path& to) {
        RenameResult result = rename_(from, to);
        if (result.done() && !(files_.isDirectory(to) && !files_.exists(from))) {
            return {RenameResult::Status::Failed, "folder nie został przeniesiony"};
        }
        return result;
    }

    // Parks the active set under the first free name of parkedName, " (2)", " (3)", ...
    Path park(const Path& active, const Path& parkedName) {
        for (unsigned number = 1;; ++number) {
            const Path candidate = collisionName(parkedName, number);
            const Path target = inDirectory(candidate);
            if (files_.exists(target)) {
                continue;
            }
            RenameResult result = renameChecked(active, target);
            if (result.done()) {
                return candidate;
            }
            // Taken between the check and the rename: try the next number.
            if (result.status == RenameResult::Status::TargetExists &&
                number < std::numeric_limits<unsigned>::max()) {
                continue;
            }
            throw SwapError("Nie udało się zmienić nazwy folderu textures na " + shown(candidate) +
                            ": " + result.reason + ". Nic nie zostało zmienione");
        }
    }

  private:
    platform::FileSystem& files_;
    const Path& directory_;
    const RenameFunction& rename_;
};

}  // namespace

Path collisionName(const Path& name, unsigned number) {
    if (number <= 1) {
        return name;
    }
    return name + platform::asciiPath(" (" + std::to_string(number) + ")");
}

void requireActiveFolder(platform::FileSystem& files, const Path& programDirectory) {
    if (!files.isDirectory(programDirectory + platform::asciiPath(kActiveFolder))) {
        throw SwapError("W katalogu programu " + files.toUtf8(programDirectory) +
                        " nie ma folderu textures");
    }
}

SwapOutcome swapSets(platform::FileSystem& files, const Path& programDirectory,
                     std::string_view chosenKey, const RenameFunction& rename) {
    Swap swap(files, programDirectory, rename);
    const std::string currentKey = readMarker(files, swap.inDirectory(activeMarkerPath()));
    const Path currentName = files.fromMarkerBytes(currentKey);
    if (!isUsableSeasonName(std::string_view(currentKey)) ||
        !isUsableSeasonName(std::basic_string_view<platform::PathChar>(currentName))) {
        throw SwapError("Plik " + files.toUtf8(activeMarkerPath()) +
                        " podaje nieprawidłową porę roku: „" +
                        files.toUtf8(files.fromMarkerBytes(printableValue(currentKey))) + "”");
    }

    const bool sameSeason = files.namesIgnoreCase() ? asciiEqualIgnoringCase(currentKey, chosenKey)
                                                    : currentKey == chosenKey;
    if (sameSeason) {
        return SwapOutcome::AlreadyActive;
    }

    const Path prefix = platform::asciiPath(kParkedPrefix);
    const Path active = swap.inDirectory(platform::asciiPath(kActiveFolder));
    const Path chosenName = prefix + platform::asciiPath(chosenKey);
    const Path chosen = swap.inDirectory(chosenName);
    if (!files.isDirectory(chosen)) {
        throw SwapError("Nie ma folderu " + files.toUtf8(chosenName) + " z wybraną porą roku");
    }

    const Path parked = swap.inDirectory(swap.park(active, prefix + currentName));

    const RenameResult activated = swap.renameChecked(chosen, active);
    if (activated.done()) {
        return SwapOutcome::Swapped;
    }
    const std::string failure = "Nie udało się zmienić nazwy folderu " + files.toUtf8(chosenName) +
                                " na textures: " + activated.reason;
    const RenameResult restored = swap.renameChecked(parked, active);
    if (restored.done()) {
        throw SwapError(failure + ". Przywrócono poprzedni zestaw tekstur");
    }
    throw SwapError(failure + ". Nie udało się też przywrócić poprzedniego zestawu (" +
                    restored.reason + "): leży on teraz w folderze " + files.toUtf8(parked) +
                    ". Zmień ręcznie nazwę tego folderu na " + files.toUtf8(active));
}

}  // namespace switching
