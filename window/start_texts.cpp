/*
 * Builds the texts for the command line and for a chosen folder without textures, and returns them
 * as strings; output is left to the caller. The functions share no mutable state and need no order
 * of calls. Help, version and the two usage errors end with a newline, while noSetChosenText
 * returns its message without one.
 */
#include "window/start_texts.h"

#include "build_settings.h"
#include "switching/seasons.h"
#include "texts/texts.h"

namespace window {
namespace {

// Returns no newline, so a caller that ends its message with the hint adds its own.
std::string helpHint(std::string_view program) {
    return "Opis: " + std::string(program) + " --pomoc";
}

}  // namespace

// installed decides three passages: the second usage line, the description of --wybierz and the
// closing paragraph. A change to one of them usually has to be matched in the others.
std::string usageText(std::string_view program, bool installed) {
    const std::string name(program);
    std::string text = "Użycie: " + name + " [KATALOG]\n";
    if (installed) {
        text += "       " + name + " --wybierz\n";
    }
    text +=
        "\n"
        "Okno, w którym przełączasz zestaw tekstur symulatora między porami roku.\n"
        "\n"
        "  KATALOG              katalog symulatora, ten, w którym leży folder textures\n";
    if (installed) {
        text += "  --wybierz            wybór katalogu w oknie, bez zapamiętanego\n";
    }
    text +=
        "  -h, --help, --pomoc  ten opis\n"
        "  --version, --wersja  wersja programu\n"
        "\n";
    // The folder lookup and the exit codes are plain text here, so a change in the program's
    // behaviour has to be carried over by hand, in both branches. The installed branch also counts
    // a cancelled chooser as exit code 0.
    if (installed) {
        text +=
            "Bez KATALOGU program pracuje w katalogu, w którym sam leży, jeśli jest w nim\n"
            "folder textures lub textures_*; inaczej w katalogu zapamiętanym przy ostatnim\n"
            "uruchomieniu, dopóki są w nim zestawy tekstur; inaczej pyta o katalog w oknie\n"
            "wyboru. Katalog, z którym otworzył okno, zapamiętuje w pliku\n"
            "$XDG_CONFIG_HOME/zmieniacz/katalog (zwykle ~/.config/zmieniacz/katalog).\n"
            "\n"
            "Kod wyjścia: 0 zamknięto okno, wykonano zmianę albo anulowano wybór katalogu,\n"
            "1 podany katalog nie istnieje albo nie można go otworzyć, 2 błędne wywołanie.\n";
    } else {
        text +=
            "Bez KATALOGU program pracuje w katalogu, w którym sam leży: skopiuj go do\n"
            "katalogu symulatora, obok folderu textures.\n"
            "\n"
            "Kod wyjścia: 0 zamknięto okno albo wykonano zmianę, 1 podany katalog nie istnieje\n"
            "albo nie można go otworzyć, 2 błędne wywołanie.\n";
    }
    return text;
}

std::string versionText(std::string_view program) {
    return std::string(program) + " " + std::string(build_settings::kVersion) + "\n";
}

// For option "-x" and program "Zmieniacz" the first line starts with "Nieznana opcja -x." and the
// second reads "Opis: Zmieniacz --pomoc".
std::string unknownOptionText(std::string_view option, std::string_view program) {
    return "Nieznana opcja " + std::string(option) +
           ". Katalog, którego nazwa zaczyna się od „-”, podaj po „--”.\n" + helpHint(program) +
           "\n";
}

std::string tooManyFoldersText(std::string_view program) {
    return "Za dużo argumentów. Podaj co najwyżej jeden: katalog symulatora, w którym leży "
           "folder textures.\n" +
           helpHint(program) + "\n";
}

std::string noSetChosenText(std::string_view folder) {
    std::string parked;
    for (const switching::Season& season : switching::kSeasons) {
        // parked is still empty on the first pass, so commas fall between names: A and B give "A,
        // B". Looping over kSeasons brings a newly added season into the message without a change
        // here.
        parked += (parked.empty() ? "" : ", ") + switching::parkedFolderName(season.key);
    }
    return "W katalogu " + std::string(folder) + " nie ma zestawu tekstur: ani folderu " +
           texts::kActive + ", ani folderów " + parked +
           ". Wskaż katalog symulatora, ten, w którym leży folder " + texts::kActive + ".";
}

}  // namespace window
