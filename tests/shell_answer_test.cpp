// How the Windows shell's answer to a folder rename is read: its code, its aborted flag and what
// the disk shows afterwards.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/shell_rename/shell_answer.h"

namespace {

using platform::ShellAnswer;
using Status = switching::RenameResult::Status;

struct Case {
    const char* name;
    ShellAnswer answer;
    Status status;
};

void PrintTo(const Case& item, std::ostream* out) {
    *out << item.name;
}

constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kFileExists = 80;
constexpr int kAlreadyExists = 183;  // also the shell's DE_ERROR_MAX ("path too long")
constexpr int kCancelled = 1223;
constexpr int kShellCancelled = 0x75;
constexpr int kShellSourceAccessDenied = 0x78;
constexpr int kShellInvalidFiles = 0x7C;
constexpr int kShellDestinationIsFile = 0x7E;
constexpr int kShellDestinationIsFolder = 0x80;
constexpr int kShellErrorOnDestination = 0x10000;

const Case kCases[] = {
    {"Renamed", {.code = 0, .sourceGone = true, .targetTaken = true}, Status::Done},
    // The folder left its name: the caller looks for it, whatever the shell said.
    {"RenamedAsideOnCollision", {.code = 0, .sourceGone = true}, Status::Done},
    {"MovedThoughAborted", {.code = 0, .aborted = true, .sourceGone = true}, Status::Done},
    {"MovedThoughAnError", {.code = kAccessDenied, .sourceGone = true}, Status::Done},
    {"SuccessButNothingMoved", {.code = 0}, Status::Failed},

    // Cancel in the shell's "folder in use" window sets the aborted flag as well: the code
    // decides, so the advice to close the host is given.
    {"AccessDenied", {.code = kAccessDenied}, Status::InUse},
    {"AccessDeniedAborted", {.code = kAccessDenied, .aborted = true}, Status::InUse},
    {"SharingViolation", {.code = kSharingViolation}, Status::InUse},
    {"SharingViolationAborted", {.code = kSharingViolation, .aborted = true}, Status::InUse},
    {"LockViolationAborted", {.code = kLockViolation, .aborted = true}, Status::InUse},
    {"ShellSourceAccessDenied", {.code = kShellSourceAccessDenied}, Status::InUse},
    {"ShellSourceAccessDeniedAborted",
     {.code = kShellSourceAccessDenied, .aborted = true},
     Status::InUse},
    {"InUseWhileTheTargetIsTaken", {.code = kSharingViolation, .targetTaken = true}, Status::InUse},

    {"AbortedAlone", {.code = 0, .aborted = true}, Status::Cancelled},
    {"ShellCancelled", {.code = kShellCancelled}, Status::Cancelled},
    {"ShellCancelledAborted", {.code = kShellCancelled, .aborted = true}, Status::Cancelled},
    {"CancelledAborted", {.code = kCancelled, .aborted = true}, Status::Cancelled},

    {"AlreadyExists", {.code = kAlreadyExists, .targetTaken = true}, Status::TargetExists},
    {"FileExists", {.code = kFileExists, .targetTaken = true}, Status::TargetExists},
    {"DestinationIsFile",
     {.code = kShellDestinationIsFile, .targetTaken = true},
     Status::TargetExists},
    {"DestinationIsFolder",
     {.code = kShellDestinationIsFolder, .targetTaken = true},
     Status::TargetExists},
    {"TargetTakenAborted",
     {.code = kAlreadyExists, .aborted = true, .targetTaken = true},
     Status::TargetExists},
    // 0xB7 with a free target is the shell's "path too long": a retry under the next collision
    // name would never end.
    {"PathTooLongSpelledAsExists", {.code = kAlreadyExists}, Status::Failed},
    {"ExistsButNothingThere", {.code = kShellDestinationIsFolder}, Status::Failed},

    {"InvalidFiles", {.code = kShellInvalidFiles}, Status::Failed},
    {"InvalidFilesAborted", {.code = kShellInvalidFiles, .aborted = true}, Status::Failed},
    {"ErrorOnDestination", {.code = kShellErrorOnDestination | 0x74}, Status::Failed},
    {"PathNotFound", {.code = 3}, Status::Failed},
};

class ShellAnswerTest : public testing::TestWithParam<Case> {};

TEST_P(ShellAnswerTest, IsClassifiedByTheDiskThenTheCodeThenTheAbortedFlag) {
    const Case& item = GetParam();
    EXPECT_EQ(platform::classifyShellAnswer(item.answer), item.status);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShellAnswerTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& parameter) {
                             return parameter.param.name;
                         });

// MoveFileExW's failures: Windows' access denied is a folder in use as the shell's is; under
// Wine it is the Unix refusal of rights, and a name taken by something Wine did not show is an
// item it hides (a link to nothing).
struct MoveCase {
    const char* name;
    platform::MoveAnswer answer;
    Status status;
};

void PrintTo(const MoveCase& item, std::ostream* out) {
    *out << item.name;
}

constexpr int kDirectory = 267;  // ERROR_DIRECTORY: Wine's ENOTDIR

const MoveCase kMoveCases[] = {
    {"AccessDenied", {.code = kAccessDenied}, Status::InUse},
    {"AccessDeniedUnderWine", {.code = kAccessDenied, .underWine = true}, Status::Failed},
    {"SharingViolation", {.code = kSharingViolation}, Status::InUse},
    {"SharingViolationUnderWine", {.code = kSharingViolation, .underWine = true}, Status::InUse},
    {"LockViolation", {.code = kLockViolation}, Status::InUse},
    {"AlreadyExists", {.code = kAlreadyExists, .targetSeen = true}, Status::TargetExists},
    {"FileExists", {.code = kFileExists, .targetSeen = true}, Status::TargetExists},
    // Taken between the look and the rename: the swap looks again.
    {"TakenMeanwhile", {.code = kAlreadyExists}, Status::TargetExists},
    {"SeenAndTakenUnderWine",
     {.code = kAlreadyExists, .targetSeen = true, .underWine = true},
     Status::TargetExists},
    {"UnseenButTakenUnderWine",
     {.code = kAlreadyExists, .underWine = true},
     Status::HiddenInTheWay},
    {"UnseenNotAFolderUnderWine", {.code = kDirectory, .underWine = true}, Status::HiddenInTheWay},
    {"NotAFolder", {.code = kDirectory}, Status::Failed},
    {"PathNotFound", {.code = 3, .underWine = true}, Status::Failed},
};

class MoveAnswerTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveAnswerTest, IsClassifiedByTheCodeAndWhatTheSystemShowed) {
    const MoveCase& item = GetParam();
    EXPECT_EQ(platform::classifyMoveAnswer(item.answer), item.status);
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveAnswerTest, testing::ValuesIn(kMoveCases),
                         [](const testing::TestParamInfo<MoveCase>& parameter) {
                             return parameter.param.name;
                         });

}  // namespace
