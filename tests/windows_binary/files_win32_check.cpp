// The Win32 file layer against a real file system and the real shell, in a temporary folder.
// Cross-compiled with the Windows tree; the Linux tree's CTest runs it under Wine. Prints every
// failed check and exits with 1 when there was one.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "switching/swap.h"
#include "tests/windows_binary/check_report.h"

namespace {

using switching::Path;
using switching::RenameResult;

using check_report::check;

switching::FileSystem& files() {
    return platform::systemFileSystem();
}

std::string shown(const Path& path) {
    return files().toUtf8(path);
}

void writeFile(const Path& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    check(ok, "test setup: write " + shown(path));
}

std::string readAll(const Path& path, std::size_t chunk) {
    const auto file = files().openForReading(path);
    std::string content;
    std::vector<char> buffer(chunk);
    for (;;) {
        const std::size_t got = file->read(buffer.data(), buffer.size());
        if (got == 0) {
            return content;
        }
        content.append(buffer.data(), got);
    }
}

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        path_ = Path(temp, length) + L"files_win32_check_" +
                std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TemporaryFolder() {
        std::vector<wchar_t> list(path_.begin(), path_.end() - 1);
        list.push_back(L'\0');
        list.push_back(L'\0');
        SHFILEOPSTRUCTW removal{};
        removal.wFunc = FO_DELETE;
        removal.pFrom = list.data();
        removal.fFlags = FOF_NO_UI;
        SHFileOperationW(&removal);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    Path operator/(const wchar_t* name) const { return path_ + name; }
    Path folder(const wchar_t* name, const std::string& marker) const {
        const Path path = path_ + name;
        CreateDirectoryW(path.c_str(), nullptr);
        writeFile(path + L"\\!dontremove.txt", marker);
        return path;
    }

  private:
    Path path_;
};

std::string contentOr(const Path& path, const std::string& fallback) {
    try {
        return readAll(path, 4096);
    } catch (const switching::FileError&) {
        return fallback;
    }
}

void executablePathNamesThisProgram() {
    const Path path = files().executablePath();
    const Path name = switching::fileNameOf(path);
    check(CompareStringOrdinal(name.c_str(), -1, L"files_win32_check.exe", -1, TRUE) == CSTR_EQUAL,
          "executablePath ends in files_win32_check.exe: " + shown(path));
    check(files().isDirectory(switching::directoryOf(path)),
          "the executable's directory is a directory: " + shown(path));
}

void kindsOfItems(const TemporaryFolder& temp) {
    const Path folder = temp.folder(L"kinds", "lato");
    struct Case {
        Path path;
        bool isDirectory, exists;
    };
    const Case cases[] = {
        {folder, true, true},
        {folder + L"\\!dontremove.txt", false, true},
        {temp / L"missing", false, false},
        {temp / L"missing\\deeper", false, false},
        {temp / L"KINDS", true, true},  // the core relies on names ignoring case
    };
    for (const Case& item : cases) {
        check(files().isDirectory(item.path) == item.isDirectory,
              "isDirectory(" + shown(item.path) + ")");
        check(files().exists(item.path) == item.exists, "exists(" + shown(item.path) + ")");
    }
    check(files().namesIgnoreCase(), "names ignore case");
}

void openFailuresCarryTheSystemCode(const TemporaryFolder& temp) {
    const Path folder = temp.folder(L"open", "zima");
    const auto win32 = [](DWORD code) { return switching::win32Code(code); };
    // Which table and which value, for the check's report.
    const auto shownCode = [](const switching::SystemCode& code) {
        constexpr const char* kSources[] = {"no code", "errno", "Win32", "shell", "own"};
        return std::string(kSources[static_cast<int>(code.source)]) + " " +
               std::to_string(code.value);
    };
    const switching::SystemCode notAFile =
        switching::ownCode(switching::FileCondition::NotARegularFile);
    struct Case {
        Path path;
        switching::SystemCode code;
        const char* what;
    };
    const Case cases[] = {
        {temp / L"open\\absent.txt", win32(ERROR_FILE_NOT_FOUND), "a missing file"},
        {temp / L"absent\\!dontremove.txt", win32(ERROR_PATH_NOT_FOUND),
         "a file in a missing folder"},
        // Neither a folder nor a device is opened as a file: a device's read can block.
        {folder, notAFile, "a folder"},
        {L"NUL", notAFile, "the NUL device"},
    };
    for (const Case& item : cases) {
        switching::SystemCode code;
        Path path;
        bool asTheMarkerRead = false;
        try {
            files().openForReading(item.path);
        } catch (const switching::FileError& error) {
            code = error.code();
            path = error.path();
            asTheMarkerRead = error.operation() == switching::FileOperation::ReadMarker;
        }
        check(code == item.code && path == item.path && asTheMarkerRead,
              std::string("opening ") + item.what + " fails with " + shownCode(item.code) +
                  " for its path, got " + shownCode(code) + " for " + shown(path));
    }
}

// The folder's short 8.3 name, or an empty path when the file system gives it none.
Path shortName(const Path& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? Path() : Path(buffer, length);
}

// One lock per program folder, however its path is spelled, held until released.
void folderLocks(const TemporaryFolder& temp) {
    const Path folder = temp.folder(L"Locked program folder", "zima") + L"\\";
    const Path other = temp.folder(L"other", "zima") + L"\\";
    const Path withoutSeparator = folder.substr(0, folder.size() - 1);
    Path otherCase = folder;
    CharUpperBuffW(otherCase.data(), static_cast<DWORD>(otherCase.size()));
    const Path shortSpelling = shortName(withoutSeparator);
    check(!shortSpelling.empty() && shortSpelling != withoutSeparator &&
              files().isDirectory(shortSpelling),
          "test setup: the folder has a short name of its own: " + shown(shortSpelling));
    const Path spellings[] = {
        folder,
        withoutSeparator,
        otherCase,
        shortSpelling,
        shortSpelling + L"\\",
        withoutSeparator + L"\\.\\",
        other + L"..\\Locked program folder",
    };
    using switching::FolderUse;
    for (const Path& held : {folder, shortSpelling}) {
        const auto first = files().lockFolder(held, FolderUse::Switch);
        check(first != nullptr && !first->looksRunning(),
              "a free folder can be locked for a switch as " + shown(held));
        for (const Path& spelling : spellings) {
            check(files().lockFolder(spelling, FolderUse::Switch) == nullptr,
                  "the switch's lock taken as " + shown(held) + " holds for " + shown(spelling));
            check(files().lockFolder(spelling, FolderUse::Look) == nullptr,
                  "the switch's lock taken as " + shown(held) + " keeps a look out as " +
                      shown(spelling));
        }
        check(files().lockFolder(other, FolderUse::Switch) != nullptr,
              "another folder has a lock of its own");
    }
    check(files().lockFolder(folder, FolderUse::Switch) != nullptr,
          "a released lock can be taken again");

    // Looks share the folder; a switch is not turned away by them, it sees them until they end.
    for (const Path& held : {folder, shortSpelling}) {
        auto look = files().lockFolder(held, FolderUse::Look);
        check(look != nullptr && !look->looksRunning(), "a look locks as " + shown(held));
        for (const Path& spelling : spellings) {
            check(files().lockFolder(spelling, FolderUse::Look) != nullptr,
                  "a look as " + shown(held) + " shares the folder with one as " + shown(spelling));
            const auto swap = files().lockFolder(spelling, FolderUse::Switch);
            check(swap != nullptr && swap->looksRunning(), "a switch as " + shown(spelling) +
                                                               " is not refused by a look as " +
                                                               shown(held) + " and waits for it");
        }
        const auto swap = files().lockFolder(folder, FolderUse::Switch);
        look.reset();
        check(swap != nullptr && !swap->looksRunning(),
              "a switch sees the look as " + shown(held) + " end");
    }

    // A folder that cannot be opened is a failure of the lock, not a free folder.
    for (const Path& missing : {temp / L"absent", temp / L"absent\\deeper\\"}) {
        int code = 0;
        bool named = false;
        try {
            files().lockFolder(missing, switching::FolderUse::Look);
        } catch (const switching::FileError& error) {
            code = error.code().source == switching::CodeSource::Win32 ? error.code().value : 0;
            named = error.operation() == switching::FileOperation::LockFolder &&
                    error.path() == missing;
        }
        check((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && named,
              "locking the missing " + shown(missing) +
                  " fails as the lock's, naming it, with its code, got " + std::to_string(code));
    }
}

// The name of the mark a switch sets for the looks, from the folder's identity as the lock
// reads it.
std::wstring switchMarkName(const Path& folder) {
    const HANDLE opened =
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known =
        opened != INVALID_HANDLE_VALUE && GetFileInformationByHandle(opened, &information);
    if (opened != INVALID_HANDLE_VALUE) {
        CloseHandle(opened);
    }
    check(known, "test setup: the identity of " + shown(folder));
    wchar_t name[64];
    swprintf(name, 64, L"Local\\Zmieniacz-%08lX-%08lX%08lX-switching",
             information.dwVolumeSerialNumber, information.nFileIndexHigh,
             information.nFileIndexLow);
    return name;
}

// A look tests for a switch by opening the switch's mark, and so holds it for a moment. A switch
// that begins in that moment, as the one before it ends, is not taken for another switch.
void aLooksProbeTurnsNoSwitchAway(const TemporaryFolder& temp) {
    using switching::FolderUse;
    const Path folder = temp.folder(L"Probed program folder", "zima");
    auto first = files().lockFolder(folder, FolderUse::Switch);
    check(first != nullptr, "test setup: a switch locks the folder");
    const HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, switchMarkName(folder).c_str());
    check(probe != nullptr, "the switch's mark is there for a look's probe to open");
    first.reset();
    check(files().lockFolder(folder, FolderUse::Switch) != nullptr,
          "a switch that begins while a look's probe holds the mark of the one before is not "
          "refused");
    if (probe != nullptr) {
        CloseHandle(probe);
    }

    // The mark alone is probed, never the switches' own name: a look that comes after a switch
    // took that name and before it set its mark goes on (the switch then waits for it).
    std::wstring own = switchMarkName(folder);
    own.erase(own.size() - std::wstring_view(L"-switching").size());
    const HANDLE turn = CreateMutexW(nullptr, FALSE, own.c_str());
    check(turn != nullptr, "test setup: a switch's own name taken");
    check(files().lockFolder(folder, FolderUse::Look) != nullptr,
          "a look between a switch's own name and its mark goes on: it never probes that name");
    if (turn != nullptr) {
        CloseHandle(turn);
    }
}

// The shell cannot take MAX_PATH characters: the swap refuses such a folder before it renames.
void tooLongForTheShell(const TemporaryFolder& temp) {
    check(files().longestRenamePath() == MAX_PATH - 1, "the longest rename path is MAX_PATH - 1");
    Path directory = temp / L"";
    while (directory.size() + 24 <= MAX_PATH - 1) {
        directory += L"k";
    }
    directory += L"\\";
    CreateDirectoryW(directory.c_str(), nullptr);
    const switching::SwapRequest request{
        .programDirectory = directory,
        .chosenKey = "lato",
        .rename =
            [](const Path&, const Path&) {
                check(false, "a folder was renamed in a folder whose path is too long");
                return RenameResult{};
            },
        .confirm = [](const switching::Confirmation&) { return true; },
    };
    const switching::SwapResult result = switching::switchSeason(files(), request);
    check(result.outcome == switching::SwapResult::Outcome::Refused && result.refusal &&
              result.refusal->kind == switching::Refusal::Kind::PathTooLong &&
              result.refusal->directory == shown(directory),
          "a program folder too long for the shell is refused");
}

void readsWholeFilesInAnyChunkSize(const TemporaryFolder& temp) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes.push_back(static_cast<char>(i * 7 % 251));
    }
    bytes[5000] = '\0';
    const Path path = temp / L"big.bin";
    writeFile(path, bytes);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
        check(readAll(path, chunk) == bytes, "reading in chunks of " + std::to_string(chunk));
    }

    // The host may hold the file open for writing; the marker must still be readable.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(writer != INVALID_HANDLE_VALUE, "test setup: open for writing");
    check(contentOr(path, "") == bytes, "reading a file another program writes to");
    CloseHandle(writer);
}

void renames(const TemporaryFolder& temp) {
    {
        const Path from = temp.folder(L"textures", "zima");
        const Path to = temp / L"textures_zima";
        const RenameResult result = files().renameFolder(from, to, {});
        check(result.done() && result.systemText.empty(), "rename to a free name is done");
        check(files().isDirectory(to) && !files().exists(from), "the folder moved on disk");
        check(contentOr(to + L"\\!dontremove.txt", "") == "zima", "its content moved with it");
    }
    // Never replace: MoveFileExW refuses (183); the shell would pick "name (2)" itself.
    struct Collision {
        const wchar_t* source;
        const wchar_t* target;
        bool targetIsFolder;
    };
    const Collision collisions[] = {
        {L"textures2", L"textures_lato", true},
        {L"textures3", L"textures_jesien", false},
    };
    for (const Collision& collision : collisions) {
        const Path from = temp.folder(collision.source, "moved");
        Path to = temp / collision.target;
        Path targetContent = to;
        if (collision.targetIsFolder) {
            temp.folder(collision.target, "already there");
            targetContent += L"\\!dontremove.txt";
        } else {
            writeFile(to, "already there");
        }
        const RenameResult result = files().renameFolder(from, to, {});
        const std::string what = "renaming onto an existing " +
                                 std::string(collision.targetIsFolder ? "folder" : "file");
        check(contentOr(targetContent, "") == "already there", what + " leaves it alone");
        if (result.status == RenameResult::Status::TargetExists) {
            check(files().isDirectory(from), what + ": refused, the source stays in place");
        } else {
            check(result.done() && !files().exists(from) && files().isDirectory(to + L" (2)"),
                  what + " is refused or renamed aside, status " +
                      std::to_string(static_cast<int>(result.status)) + ": " + result.systemText);
        }
    }
    {
        const Path from = temp / L"absent";
        const RenameResult result = files().renameFolder(from, temp / L"textures_x", {});
        check(result.status == RenameResult::Status::Failed,
              "renaming a missing folder fails, status " +
                  std::to_string(static_cast<int>(result.status)));
        // The shell's own codes have no words of the system; a Win32 code has them.
        const std::string& reason = result.systemText;
        check(
            result.code && (result.code.source == switching::CodeSource::Shell || !reason.empty()),
            "the failure carries the system's code, and words for a Win32 one");
        check(reason.empty() ||
                  (reason.back() != '.' && reason.back() != '\n' && reason.back() != '\r'),
              "the system's words come without a final period or line end: \"" + reason + "\"");
        check(!files().exists(temp / L"textures_x"), "nothing appears under the target name");
    }
}

void listsTheNamesInAFolder(const TemporaryFolder& temp) {
    const Path folder = temp.folder(L"lista", "zima");
    CreateDirectoryW((folder + L"\\textures_lato").c_str(), nullptr);
    writeFile(folder + L"\\\u0179r\u00F3d\u0142o.txt", "");
    std::vector<Path> names = files().listFolder(folder + L"\\");
    std::sort(names.begin(), names.end());
    check(names ==
              std::vector<Path>{L"!dontremove.txt", L"textures_lato", L"\u0179r\u00F3d\u0142o.txt"},
          "listFolder gives every name, Polish letters included, without . and ..");
    check(files().listFolder(folder + L"\\textures_lato").empty(),
          "an empty folder, named without the separator, lists nothing");
    int code = 0;
    try {
        files().listFolder(temp / L"absent");
    } catch (const switching::FileError& error) {
        code = error.operation() == switching::FileOperation::ListFolder ? error.code().value : 0;
    }
    check(code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND,
          "listing a missing folder fails as the listing's, with its code, got " +
              std::to_string(code));
}

void pathsMadeFull(const TemporaryFolder& temp) {
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    Path expected(current, length);
    if (expected.back() != L'\\') {
        expected += L'\\';
    }
    check(platform::absolutePath(L"gra/tekstury") == expected + L"gra\\tekstury",
          "a relative path is taken against the current directory, with backslashes");
    check(platform::absolutePath(temp / L"a\\..\\b\\.\\c") == temp / L"b\\c",
          "no . or .. steps are left");
}

void markerBytesAndUtf8() {
    check(files().fromMarkerBytes("lato") == L"lato", "ASCII marker bytes stay as they are");
    check(files().fromMarkerBytes("").empty(), "an empty marker value gives an empty name");
    const Path withNul = files().fromMarkerBytes(std::string_view("zi\0ma", 5));
    check(withNul.size() == 5 && withNul[2] == L'\0',
          "an embedded NUL survives, so the name check can refuse it");
    check(files().toUtf8(L"Dzia\u0142aj \u017Ar\u00F3d\u0142o") == "Działaj źródło",
          "paths come out as UTF-8");
}

}  // namespace

// The shell's file operation as this program imports it, replaced in its import table by one that
// records what the file layer asks for and then does it: Wine's shell shows no window for a
// rename whatever the flags, so only the flags themselves can tell.
using ShellOperation = int(WINAPI*)(LPSHFILEOPSTRUCTW);
ShellOperation realShellOperation = nullptr;
struct ShellCall {
    HWND owner;
    FILEOP_FLAGS flags;
};
std::vector<ShellCall> shellCalls;

int WINAPI recordingShellOperation(LPSHFILEOPSTRUCTW operation) {
    shellCalls.push_back({operation->hwnd, operation->fFlags});
    return realShellOperation(operation);
}

bool interceptShellOperation() {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "shell32.dll") != 0 ||
            library->OriginalFirstThunk == 0) {
            continue;
        }
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal) ||
                std::strcmp(reinterpret_cast<const char*>(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(
                                                              base + name->u1.AddressOfData)
                                                              ->Name),
                            "SHFileOperationW") != 0) {
                continue;
            }
            DWORD protection = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                                &protection)) {
                return false;
            }
            realShellOperation = reinterpret_cast<ShellOperation>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(&recordingShellOperation);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

// zmien passes no owner and renames with MoveFileExW alone, so that no window of the shell can
// stop a batch file; the window passes itself and renames through the shell with its progress
// window on Windows, and with MoveFileExW under Wine, whose shell answers every failure with one
// code. Neither ever replaces a folder.
void shellOnlyForTheWindowOnWindows(const TemporaryFolder& temp) {
    if (!interceptShellOperation()) {
        check(false, "test setup: SHFileOperationW not found in the import table");
        return;
    }
    const HWND owner =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    check(owner != nullptr, "test setup: a window to own the shell's windows");
    platform::renameOwnedFoldersWith(&platform::shellRename);
    struct Rename {
        const char* caller;
        HWND owner;
        std::size_t shellCalls;
    };
    const Rename renames[] = {
        {"zmien", nullptr, 0},
        {"the window", owner, platform::underWine() ? 0u : 1u},
    };
    for (const Rename& rename : renames) {
        const std::wstring name = rename.owner == nullptr ? L"unowned" : L"owned";
        const Path from = temp.folder(name.c_str(), "lato");
        const Path to = temp / (name + L"_renamed").c_str();
        shellCalls.clear();
        const RenameResult result = files().renameFolder(
            from, to, {.owner = rename.owner, .progressTitle = "Zmiana nazwy"});
        const std::string who = std::string("a rename for ") + rename.caller;
        check(shellCalls.size() == rename.shellCalls,
              who + " calls the shell " + std::to_string(rename.shellCalls) + " times, not " +
                  std::to_string(shellCalls.size()));
        check(result.done() && files().isDirectory(to), who + " is done");
    }

    constexpr FILEOP_FLAGS kNoWindows = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    const Path from = temp.folder(L"shell", "lato");
    shellCalls.clear();
    platform::shellRename(from, temp / L"shell_renamed", {owner, "Zmiana nazwy"});
    if (shellCalls.size() != 1) {
        check(false, "the shell's rename is one call of the shell, not " +
                         std::to_string(shellCalls.size()));
    } else {
        const ShellCall& call = shellCalls.front();
        const FILEOP_FLAGS required = FOF_SIMPLEPROGRESS | FOF_RENAMEONCOLLISION;
        check(call.owner == owner, "the shell's rename passes its owner");
        check((call.flags & required) == required,
              "the shell's rename keeps its progress window and never replaces, has " +
                  std::to_string(call.flags));
        check((call.flags & kNoWindows) == 0,
              "the shell's rename hides none of its windows, has " + std::to_string(call.flags));
    }
    if (owner != nullptr) {
        DestroyWindow(owner);
    }
}

int main() {
    {
        TemporaryFolder temp;
        executablePathNamesThisProgram();
        kindsOfItems(temp);
        openFailuresCarryTheSystemCode(temp);
        folderLocks(temp);
        aLooksProbeTurnsNoSwitchAway(temp);
        tooLongForTheShell(temp);
        readsWholeFilesInAnyChunkSize(temp);
        renames(temp);
        shellOnlyForTheWindowOnWindows(temp);
        listsTheNamesInAFolder(temp);
        pathsMadeFull(temp);
        markerBytesAndUtf8();
    }
    return check_report::finish();
}
