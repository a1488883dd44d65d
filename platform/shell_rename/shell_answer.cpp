#include "platform/shell_rename/shell_answer.h"

namespace platform {
namespace {

// winerror.h values, spelled out here so that no Windows header is needed.
constexpr int kAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr int kLockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr int kFileExists = 80;        // ERROR_FILE_EXISTS
constexpr int kAlreadyExists = 183;    // ERROR_ALREADY_EXISTS, also the shell's DE_ERROR_MAX
constexpr int kCancelled = 1223;       // ERROR_CANCELLED
constexpr int kDirectory = 267;        // ERROR_DIRECTORY

constexpr int kShellCancelled = 0x75;            // DE_OPCANCELLED
constexpr int kShellSourceAccessDenied = 0x78;   // DE_ACCESSDENIEDSRC
constexpr int kShellDestinationIsFile = 0x7E;    // DE_FLDDESTISFILE
constexpr int kShellDestinationIsFolder = 0x80;  // DE_FILEDESTISFLD
constexpr int kShellErrorOnDestination = 0x10000;

// What Windows answers while another program has a file of the folder open, or holds the folder
// itself as its current directory.
bool meansInUse(int code) {
    return code == kAccessDenied || code == kSharingViolation || code == kLockViolation ||
           code == kShellSourceAccessDenied;
}

bool meansTargetExists(int code) {
    return code == kAlreadyExists || code == kFileExists || code == kShellDestinationIsFile ||
           code == kShellDestinationIsFolder;
}

bool meansCancelled(int code) {
    return code == kShellCancelled || code == kCancelled;
}

}  // namespace

bool isShellCode(int code) {
    switch (code) {
        case 0x71:  // DE_SAMEFILE
        case 0x72:  // DE_MANYSRC1DEST
        case 0x73:  // DE_DIFFDIR
        case 0x74:  // DE_ROOTDIR
        case kShellCancelled:
        case 0x76:  // DE_DESTSUBTREE
        case kShellSourceAccessDenied:
        case 0x79:  // DE_PATHTOODEEP
        case 0x7A:  // DE_MANYDEST
        case 0x7C:  // DE_INVALIDFILES
        case 0x7D:  // DE_DESTSAMETREE
        case kShellDestinationIsFile:
        case kShellDestinationIsFolder:
        case 0x81:  // DE_FILENAMETOOLONG
        case 0x82:  // DE_DEST_IS_CDROM
        case 0x83:  // DE_DEST_IS_DVD
        case 0x84:  // DE_DEST_IS_CDRECORD
        case 0x85:  // DE_FILE_TOO_LARGE
        case 0x86:  // DE_SRC_IS_CDROM
        case 0x87:  // DE_SRC_IS_DVD
        case 0x88:  // DE_SRC_IS_CDRECORD
        case kAlreadyExists:
        case 0x402:  // DE_UNKNOWN_ERROR
            return true;
        default:
            return (code & kShellErrorOnDestination) != 0;
    }
}

switching::RenameResult::Status classifyShellAnswer(const ShellAnswer& answer) {
    if (answer.sourceGone) {
        return switching::RenameResult::Status::Done;
    }
    if (meansInUse(answer.code)) {
        return switching::RenameResult::Status::InUse;
    }
    // 0xB7 is ERROR_ALREADY_EXISTS and also the shell's "path too long": only the disk tells them
    // apart, and retrying under another name would never end for the latter.
    if (meansTargetExists(answer.code) && answer.targetTaken) {
        return switching::RenameResult::Status::TargetExists;
    }
    if (meansCancelled(answer.code) || (answer.aborted && answer.code == 0)) {
        return switching::RenameResult::Status::Cancelled;
    }
    // Including a "success" after which the folder is still where it was.
    return switching::RenameResult::Status::Failed;
}

switching::RenameResult::Status classifyMoveAnswer(const MoveAnswer& answer) {
    using Status = switching::RenameResult::Status;
    const bool taken = answer.code == kAlreadyExists || answer.code == kFileExists;
    if (answer.underWine && !answer.targetSeen && (taken || answer.code == kDirectory)) {
        return Status::HiddenInTheWay;
    }
    if (taken) {
        return Status::TargetExists;
    }
    if (answer.code == kSharingViolation || answer.code == kLockViolation ||
        (answer.code == kAccessDenied && !answer.underWine)) {
        return Status::InUse;
    }
    return Status::Failed;
}

}  // namespace platform
