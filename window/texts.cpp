#include "window/texts.h"

#include <cerrno>
#include <optional>

#include "switching/texts.h"

namespace window {
namespace {

// The marker's failures keep the run-time table's words, taken from the real code: Win32 codes
// are the table's own; errno values only where they mean the same.
std::optional<int> tableCode(const std::error_code& code) {
    if (code.category() == switching::win32Category()) {
        return code.value();
    }
    if (code.category() != std::generic_category()) {
        return std::nullopt;
    }
    switch (code.value()) {
        case ENOENT:
            return 2;
        case EACCES:
        case EPERM:
            return 5;
        case EMFILE:
        case ENFILE:
            return 4;
        default:
            return std::nullopt;
    }
}

std::string markerFailure(const switching::Refusal& refusal) {
    if (const std::optional<int> code = tableCode(refusal.error->code())) {
        return ioErrorMessage(*code);
    }
    return texts::fileError(*refusal.error, refusal.marker);
}

}  // namespace

std::string ioErrorMessage(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

std::string swapMessage(const switching::SwapResult& result) {
    if (result.failure) {
        return texts::failure(*result.failure, kRetryAdvice);
    }
    if (!result.refusal) {
        return {};
    }
    const switching::Refusal& refusal = *result.refusal;
    if (refusal.kind == switching::Refusal::Kind::UnreadableMarker) {
        return texts::refusal(refusal, markerFailure(refusal));
    }
    return texts::refusal(refusal);
}

std::string questionText(const switching::Confirmation& confirmation) {
    using Question = switching::Confirmation::Question;
    const std::string concern = texts::concern(confirmation);
    switch (confirmation.question) {
        case Question::ActivateWithoutActiveSet:
            return concern + ". Czy zrobić aktywnym wybrany zestaw z folderu " +
                   confirmation.folder + "?";
        case Question::ActivateMismatchedSet:
            return concern + ". Czy mimo to zrobić aktywnym zestaw z folderu " +
                   confirmation.folder + "?";
        case Question::ParkUnderUnknownSeason:
        case Question::ParkUnderCollisionName:
            return concern + ". Czy mimo to kontynuować?";
    }
    return concern;
}

}  // namespace window
