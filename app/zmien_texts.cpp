/*
 * Turns a folder's state, a switch's result and a failed start into Polish text, returned as
 * strings; nothing is printed here. Wording for problems, refusals, failures and concerns comes
 * from the texts namespace, and the sentences around it are put together here. A SwapResult is
 * split between two functions: switchedText words three outcomes by the folders renamed, while
 * refusedText reads the failure, refusal and declined members. Each returns an empty string for a
 * result it has no words for.
 */
#include "app/zmien_texts.h"

#include "switching/seasons.h"
#include "texts/texts.h"

namespace zmien {
namespace {

using texts::kActive;

// What the user can do instead of the answer zmien does not give: mend what the question is
// about, or let the window ask it.
std::string fixFor(const switching::Confirmation& confirmation) {
    const std::string step = texts::questionStep(confirmation);
    // The window is offered only beside a step the user can take, and not when the chosen set's
    // marker is unreadable. The result may be empty, which refusedText allows for.
    if (step.empty() ||
        confirmation.chosenMarker.kind == switching::MarkerReading::Kind::Unreadable) {
        return step;
    }
    return step + ", albo zmień zestaw w oknie Zmieniacza, które o to zapyta";
}

}  // namespace

std::string stateText(const std::string& directory, const switching::FolderState& state) {
    std::string text = "Katalog programu: " + directory + "\n";
    // A running switch ends the text here, so neither the sets nor the problems are listed in the
    // middle of a rename.
    if (state.switchRunning) {
        return text +
               "W tym katalogu trwa właśnie zmiana zestawu tekstur. Uruchom zmien stan "
               "ponownie, gdy się skończy.\n";
    }
    text += texts::setsListing(state);
    if (state.problems.empty()) {
        return text + "Nie znaleziono problemów.\n";
    }
    text += "Problemy:\n";
    for (const switching::StateProblem& problem : state.problems) {
        text += "  " + texts::problem(problem) + ".\n";
    }
    return text;
}

std::string switchedText(const switching::SwapResult& result, std::string_view key) {
    using Outcome = switching::SwapResult::Outcome;
    const std::string season(key);
    std::string text;
    switch (result.outcome) {
        case Outcome::AlreadyActive:
            // Nothing was renamed, so this returns before the two lines shared by the other
            // outcomes.
            return "Pora roku " + season + " jest już aktywna: nic nie zostało zmienione.\n";
        case Outcome::Activated:
            text = "W katalogu programu nie było aktywnego zestawu tekstur (folderu " + kActive +
                   "), więc aktywny został zestaw z folderu " + result.activated + ".\n";
            break;
        case Outcome::Swapped:
            text = "Zmieniono nazwę folderu " + kActive + " na " + result.parkedAs + ".\n";
            break;
        default:
            return {};
    }
    // Swapped gives three lines: with parkedAs textures_zima and activated textures_lato, kActive
    // became textures_zima, textures_lato became kActive, and then the active season. Activated
    // has no parked folder to name.
    text += "Zmieniono nazwę folderu " + result.activated + " na " + kActive + ".\n";
    return text + "Aktywna pora roku: " + season + ".\n";
}

std::string librarySearchFailedText() {
    return texts::sentence(texts::fileError(
        switching::FileError(switching::FileOperation::NarrowLibrarySearch, {}, {}, {})));
}

std::string noSetFolderText(const std::string& own, const std::string& current,
                            std::string_view command) {
    // The shared end of both sentences below. It starts with a space because it follows a verb.
    const std::string sets = " zestawu tekstur (folderu " + kActive + " ani " +
                             switching::parkedFolderName("<pora roku>") +
                             "). Uruchom zmien w katalogu symulatora, w którym leży folder " +
                             kActive + ", albo podaj ten katalog opcją --katalog: zmien " +
                             std::string(command) + " --katalog KATALOG";
    // The paths are compared as plain strings, so two spellings of one folder are both named.
    if (current.empty() || current == own) {
        return "Katalog programu " + own + " nie zawiera" + sets;
    }
    return "Ani katalog programu " + own + ", ani bieżący katalog " + current + " nie zawiera" +
           sets;
}

std::string refusedText(const switching::SwapResult& result) {
    // The first member that is set decides the text, so a failure is told ahead of a refusal or a
    // declined question.
    if (result.failure) {
        return texts::failure(*result.failure, "uruchom zmien ponownie");
    }
    if (result.refusal) {
        return texts::refusal(*result.refusal);
    }
    if (result.declined) {
        const std::string fix = fixFor(*result.declined);
        // Without a fix the ". " is left out too, so the text still ends without a period.
        return texts::concern(*result.declined) + ", więc nic nie zostało zmienione" +
               (fix.empty() ? "" : ". " + fix);
    }
    return {};
}

}  // namespace zmien
