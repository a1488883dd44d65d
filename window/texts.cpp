#include "window/texts.h"

#include <array>

#include "switching/seasons.h"

namespace window {
namespace {

using switching::FolderState;

// The seasons as a player reads them, in the order of the season table.
constexpr std::array<std::string_view, switching::kSeasons.size()> kSeasonWords{"wiosna", "lato",
                                                                                "jesień", "zima"};

std::string_view seasonWord(std::string_view key) {
    for (std::size_t row = 0; row < switching::kSeasons.size(); ++row) {
        if (switching::kSeasons[row].key == key) {
            return kSeasonWords[row];
        }
    }
    return key;
}

// "1 problem", "2 problemy", "5 problemów", "22 problemy".
std::string problemCount(std::size_t count) {
    const std::size_t ones = count % 10, tens = count % 100;
    const char* noun = count == 1                                           ? "problem"
                       : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? "problemy"
                                                                            : "problemów";
    return std::to_string(count) + " " + noun;
}

std::string setLine(const switching::SetState& set) {
    return "  " + set.folder + ": " + std::string(seasonWord(set.season)) + "\n";
}

}  // namespace

bool holdsNoSets(const FolderState& state) {
    // The only problem of an empty folder is its missing active set.
    return !state.hasActive && state.parked.empty() && state.problems.size() <= 1;
}

std::string statusLine(const FolderState& state, std::string_view programName) {
    if (holdsNoSets(state)) {
        return "Połóż " + std::string(programName) + " obok textures";
    }
    if (!state.problems.empty()) {
        return "Uwaga: " + problemCount(state.problems.size()) + " (kliknij)";
    }
    return "Teraz: " + std::string(seasonWord(state.active.season));
}

std::string stateReport(const FolderState& state, std::string_view directory,
                        std::string_view programName) {
    const std::string folder(directory);
    if (holdsNoSets(state)) {
        return "W katalogu " + folder + " nie ma żadnego zestawu tekstur (folderu " +
               std::string(switching::kActiveFolder) + " ani " +
               std::string(switching::kParkedPrefix) + "<pora roku>).\n\n" +
               std::string(programName) + " musi leżeć w folderze symulatora, obok folderu " +
               std::string(switching::kActiveFolder) + ". Przenieś go tam i uruchom ponownie.";
    }
    std::string text = "Katalog programu: " + folder + "\n\nAktywny zestaw (pora roku z pliku " +
                       std::string(switching::kMarkerFile) + "):\n";
    text += state.hasActive ? setLine(state.active) : "  brak\n";
    text += "Odłożone zestawy:\n";
    for (const switching::SetState& set : state.parked) {
        text += setLine(set);
    }
    if (state.parked.empty()) {
        text += "  brak\n";
    }
    if (state.problems.empty()) {
        return text + "\nNie znaleziono problemów.";
    }
    text += "\nProblemy (" + std::to_string(state.problems.size()) + "):";
    for (const std::string& problem : state.problems) {
        text += "\n• " + problem + ".";
    }
    return text;
}

std::string unreadableFolderLine() {
    return "Nie można odczytać folderu (kliknij)";
}

std::string unreadableFolderReport(std::string_view directory, std::string_view reason) {
    return "Nie można odczytać katalogu " + std::string(directory) + ": " + std::string(reason) +
           ".";
}

}  // namespace window
