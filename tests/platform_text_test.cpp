#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <stdexcept>

#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "texts/texts.h"
#include "window/texts.h"

namespace {

// Empty text stays empty instead of becoming a lone full stop. A closing quotation mark or a
// hyphen does not count as end punctuation, so a full stop still follows it.
TEST(Sentence, EndsWithOneFullStopOrItsOwnPunctuation) {
    const std::pair<const char*, const char*> cases[] = {
        {"File not found", "File not found."},
        {"", ""},
        {"Done.", "Done."},
        {"Why?", "Why?"},
        {"Stop!", "Stop!"},
        {"I/O error 7", "I/O error 7."},
        {"ends with -", "ends with -."},
        {"ends with „x”", "ends with „x”."},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(texts::sentence(message), shown) << message;
    }
}

// What a front end's last handler says of whatever reached it: a failed call in its operation's
// words with its path and step, the window's own refusal (thrown with its words) as it is, and
// anything else as an unknown failure.
TEST(FailureReport, WordsWhatReachesTheLastHandler) {
    using switching::FileError;
    using switching::FileOperation;
    const switching::SystemCode denied = switching::errnoCode(EACCES);
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { throw FileError(FileOperation::ListFolder, "/gra/", denied, "Permission denied"); },
         "Nie można odczytać zawartości katalogu /gra/: Permission denied. Sprawdź, czy masz "
         "dostęp do tego katalogu, i spróbuj ponownie."},
        {[] {
             throw FileError(FileOperation::ResolveFolder, "/brak", switching::errnoCode(ENOENT),
                             "No such file");
         },
         "Nie ma katalogu /brak. Podaj katalog symulatora: ten, w którym leży folder textures."},
        {[] {
             throw platform::DesktopError(platform::DesktopOperation::CreateWindowFont,
                                          switching::win32Code(8), {});
         },
         "Nie udało się utworzyć czcionki okna: błąd systemu 8. Uruchom program ponownie; jeśli to "
         "się powtórzy, napisz o tym na forum symulatora, podając ten komunikat."},
        {[] {
             throw platform::DesktopError(platform::DesktopOperation::CreateControl,
                                          switching::win32Code(1407), "Cannot find window class",
                                          "Button1");
         },
         "Nie udało się utworzyć kontrolki Button1: Cannot find window class. Uruchom program "
         "ponownie; jeśli to się powtórzy, napisz o tym na forum symulatora, podając ten "
         "komunikat."},
        {[] {
             throw platform::DesktopError(platform::DesktopOperation::ChooseFolder,
                                          switching::errnoCode(ENOTSUP), "no portal");
         },
         "Nie można pokazać okna wyboru katalogu: no portal. Podaj katalog symulatora jako "
         "argument programu."},
        {[] { throw std::runtime_error("Nie ma folderu textures_lato z wybraną porą roku"); },
         "Nie ma folderu textures_lato z wybraną porą roku."},
        {[] { throw 42; }, "Nieznany błąd."},
    };
    for (const auto& [raise, report] : cases) {
        std::exception_ptr failure;
        try {
            raise();
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(window::failureReport(failure, platform::systemFileSystem()), report);
    }
}

TEST(ApplicationTitle, IsTheFileNameUpToTheFirstDotInLowerCaseAfterTheFirstLetter) {
    EXPECT_EQ(platform::defaultApplicationTitle("Zmieniacz.exe"), "Zmieniacz");
    EXPECT_EQ(platform::defaultApplicationTitle("SeasonTool.exe"), "Seasontool");
    EXPECT_EQ(platform::defaultApplicationTitle("my.tool.exe"), "my");
    // Without a dot the whole name is used, and a small first letter is not raised.
    EXPECT_EQ(platform::defaultApplicationTitle("zmieniacz"), "zmieniacz");
}

// Codes without wording of their own, here 32 and 103, fall back to "I/O error" and the number.
TEST(IoErrorMessages, FollowTheRunTimeTable) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {103, "I/O error 103"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(window::ioErrorMessage(code), message);
    }
}

// Folder and file name join back into the full path with nothing added, even directly under the
// root.
TEST(ProgramDirectory, KeepsTheFinalSeparator) {
    EXPECT_EQ(switching::directoryOf("/opt/host/zmieniacz"), "/opt/host/");
    EXPECT_EQ(switching::directoryOf("/zmieniacz"), "/");
    EXPECT_EQ(switching::fileNameOf("/opt/host/zmieniacz"), "zmieniacz");
}

}  // namespace
