#include "switching/folder_state.h"

#include <algorithm>
#include <array>

#include "switching/marker.h"
#include "switching/season_name.h"
#include "switching/seasons.h"

namespace switching {
namespace {

using platform::Path;

// A set with what its marker says.
struct Inspected {
    Path name;
    SetState state;
    const Season* markerSeason = nullptr;  // null unless the marker names a season
};

// The season index of a row of kSeasons.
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

// Whether a listed name starts with "textures" as the file system compares names. Checked before
// a name is converted or sorted: a host's folder holds thousands of names that are no set.
bool mayNameASet(const Path& name, bool ignoreCase) {
    if (name.size() < kActiveFolder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kActiveFolder.size(); ++i) {
        const auto c = name[i];
        const char wanted = kActiveFolder[i];  // lower case
        if (c != wanted && !(ignoreCase && c >= 'A' && c <= 'Z' && c - 'A' + 'a' == wanted)) {
            return false;
        }
    }
    return true;
}

class Inspection {
  public:
    Inspection(platform::FileSystem& files, const Path& directory)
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
        Inspected set{name, {shown(name), {}}, nullptr};
        Path markerName = name;
        markerName += platform::kSeparator;
        markerName += platform::asciiPath(kMarkerFile);
        const std::string marker = shown(markerName);
        MarkerValue value;
        try {
            value = readMarker(files_, directory_ + markerName);
        } catch (const platform::IoError& error) {
            if (error.code() == 2) {
                set.state.season = "brak pliku " + std::string(kMarkerFile);
                problems.push_back("W folderze " + set.state.folder + " nie ma pliku " +
                                   std::string(kMarkerFile));
            } else {
                set.state.season = "nie można odczytać pliku " + std::string(kMarkerFile);
                problems.push_back(unreadableMarker(files_, markerName, error));
            }
            return set;
        }
        const std::string text = shownValue(files_, value);
        if (!isUsableMarkerValue(files_, value)) {
            set.state.season = "„" + text + "”";
            problems.push_back("Plik " + marker + " podaje nieprawidłową porę roku: „" + text +
                               "”");
            return set;
        }
        set.markerSeason = seasonNamed(value.text);
        if (set.markerSeason == nullptr) {
            set.state.season = "„" + text + "”";
            problems.push_back("Plik " + marker + " podaje porę roku „" + text +
                               "”, której nie ma wśród pór roku (wiosna, lato, jesien, zima)");
            return set;
        }
        set.state.season = text;
        return set;
    }

    std::vector<std::string> problems;

  private:
    platform::FileSystem& files_;
    const Path& directory_;
    bool ignoreCase_;
};

}  // namespace

FolderState inspectFolder(platform::FileSystem& files, const platform::Path& programDirectory) {
    Inspection inspection(files, programDirectory);
    std::vector<Path> names = files.listFolder(programDirectory);
    std::erase_if(names,
                  [&](const Path& name) { return !mayNameASet(name, files.namesIgnoreCase()); });
    std::sort(names.begin(), names.end());

    FolderState state;
    // The folders that hold each season's set: the marker's season, or the name's when the
    // marker says none.
    std::array<std::vector<std::string>, kSeasons.size()> holders;

    const auto active = std::find_if(names.begin(), names.end(), [&](const Path& name) {
        return inspection.sameName(inspection.shown(name), kActiveFolder);
    });
    if (active == names.end()) {
        inspection.problems.push_back("Nie ma aktywnego zestawu tekstur (folderu " +
                                      std::string(kActiveFolder) + ")");
    } else if (!inspection.isDirectory(*active)) {
        inspection.problems.push_back(inspection.shown(*active) +
                                      " nie jest folderem, więc nie ma aktywnego zestawu tekstur");
    } else {
        const Inspected set = inspection.inspect(*active);
        if (set.markerSeason != nullptr) {
            holders[rowOf(*set.markerSeason)].push_back(set.state.folder);
        }
        state.hasActive = true;
        state.active = set.state;
    }

    std::vector<Inspected> parked;
    for (const Path& name : names) {
        const std::string shown = inspection.shown(name);
        if (inspection.startsWith(shown, kParkedPrefix) && inspection.isDirectory(name)) {
            parked.push_back(inspection.inspect(name));
            const Inspected& set = parked.back();
            const Season* named = inspection.seasonNamed(
                withoutCollisionNumber(std::string_view(shown).substr(kParkedPrefix.size())));
            const Season* held = set.markerSeason != nullptr ? set.markerSeason : named;
            if (held != nullptr) {
                holders[rowOf(*held)].push_back(shown);
            }
            state.parked.push_back(set.state);
        }
    }

    // A parked set can only be chosen under its marker's season, by its folder's plain name.
    for (const Inspected& set : parked) {
        if (set.markerSeason == nullptr) {
            continue;
        }
        const std::string expected =
            std::string(kParkedPrefix) + std::string(set.markerSeason->key);
        if (inspection.sameName(set.state.folder, expected)) {
            continue;
        }
        const std::string_view key =
            std::string_view(set.state.folder).substr(kParkedPrefix.size());
        // A numbered copy beside another set of its season is the next problem's.
        if (inspection.seasonNamed(withoutCollisionNumber(key)) == set.markerSeason &&
            holders[rowOf(*set.markerSeason)].size() > 1) {
            continue;
        }
        inspection.problems.push_back("Folder " + set.state.folder + " ma w pliku " +
                                      std::string(kMarkerFile) + " porę roku " +
                                      std::string(set.markerSeason->key) +
                                      ", więc powinien się nazywać " + expected);
    }

    for (std::size_t row = 0; row < kSeasons.size(); ++row) {
        if (holders[row].size() < 2) {
            continue;
        }
        std::string folders;
        for (const std::string& folder : holders[row]) {
            folders += (folders.empty() ? "" : ", ") + folder;
        }
        inspection.problems.push_back("Pora roku " + std::string(kSeasons[row].key) +
                                      " ma więcej niż jeden folder: " + folders);
    }
    state.problems = std::move(inspection.problems);
    return state;
}

}  // namespace switching
