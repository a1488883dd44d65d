/*
 * Joins fixed Polish wording, the makers' names, the forum address from the build settings and a
 * fixed suffix into one string.
 */
#include "switching/notice.h"

#include "build_settings.h"

namespace switching {

std::string completionNotice() {
    std::string text =
        "Wykonano. Gdy pojawil sie jakis blad, np. Error 113, napisz o tym na forum. Dziekuje.";
    text += " Autorzy: ";
    text += kMakers;
    text += ", forum: ";
    text += build_settings::kForumAddress;
    text += " (v201206)";
    return text;
}

}  // namespace switching
