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

// How much of an over-long marker value the refusal shows.
constexpr std::size_t kShownValueBytes = 64;

// The first count bytes of text. POSIX names are UTF-8, so there the cut steps back over a
// sequence it would split; a Windows code page has no such rule to go by.
std::string_view leadingBytes(std::string_view text, std::size_t count) {
    if (text.size() <= count) {
        return text;
    }
    std::size_t cut = count;
    if constexpr (sizeof(platform::PathChar) == 1) {
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            const auto byte = static_cast<unsigned char>(text[cut - back]);
            if ((byte & 0xC0) == 0x80) {
                continue;
            }
            const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            if (length > back) {
                cut -= back;
            }
            break;
        }
    }
    return text.substr(0, cut);
}

// The refusal of a marker value that cannot end a folder name; control bytes are shown as "?".
SwapError unusableMarkerValue(platform::FileSystem& files, const MarkerValue& marker) {
    std::string shown;
    if (marker.truncated) {
        const std::string_view start = leadingBytes(marker.text, kShownValueBytes);
        shown = files.toUtf8(files.fromMarkerBytes(printableValue(start))) + "…";
    } else {
        shown = files.toUtf8(files.fromMarkerBytes(printableValue(marker.text)));
    }
    return SwapError("Plik " + files.toUtf8(activeMarkerPath()) +
                     " podaje nieprawidłową porę roku: „" + shown + "”");
}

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
        const RenameResult result = rename_(from, to);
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
        const RenameResult back = rename_(collided, from);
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

    // Parks the active set under the first free name of parkedName, " (2)", " (3)", ...
    Path park(const Path& active, const Path& parkedName) {
        for (unsigned number = 1;; ++number) {
            const Path candidate = collisionName(parkedName, number);
            const Path target = inDirectory(candidate);
            if (files_.exists(target)) {
                continue;
            }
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
                                        shown(candidate) + ": " + moved.result.reason;
            if (moved.strandedAt) {
                throw SwapError(failure + ". " + manualFix(*moved.strandedAt, active));
            }
            throw SwapError(failure + ". Nic nie zostało zmienione");
        }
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
    const MarkerValue marker = readMarker(files, swap.inDirectory(activeMarkerPath()));
    const std::string& currentKey = marker.text;
    // An over-long value is refused before it is converted or tried as a name.
    if (marker.truncated || !isUsableSeasonName(std::string_view(currentKey))) {
        throw unusableMarkerValue(files, marker);
    }
    const Path currentName = files.fromMarkerBytes(currentKey);
    if (!isUsableSeasonName(std::basic_string_view<platform::PathChar>(currentName))) {
        throw unusableMarkerValue(files, marker);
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

    const auto activated = swap.renameChecked(chosen, active);
    if (activated.result.done()) {
        return SwapOutcome::Swapped;
    }
    std::string failure = "Nie udało się zmienić nazwy folderu " + files.toUtf8(chosenName) +
                          " na textures: " + activated.result.reason;
    if (activated.strandedAt) {
        failure += ". " + swap.manualFix(*activated.strandedAt, chosen);
    }
    const auto restored = swap.renameChecked(parked, active);
    if (restored.result.done()) {
        throw SwapError(failure + ". Przywrócono poprzedni zestaw tekstur");
    }
    failure +=
        ". Nie udało się też przywrócić poprzedniego zestawu (" + restored.result.reason + ")";
    if (restored.strandedAt) {
        throw SwapError(failure + ". " + swap.manualFix(*restored.strandedAt, active));
    }
    throw SwapError(failure + ": leży on teraz w folderze " + files.toUtf8(parked) +
                    ". Zmień ręcznie nazwę tego folderu na " + files.toUtf8(active));
}

}  // namespace switching
