// file_holder FILE [read]: opens FILE for reading, as a host opens its textures, says "held PID"
// (its Windows process id, which the Windows programs name it by) on its standard output and keeps
// the file open until its standard input ends (or it is killed). The tests run it under Wine beside
// zmien, where the open file is the Wine server's; with "read" it reads a byte of it first, as a
// host reads its textures, and then Wine keeps the file's descriptor in the program's own process
// as well.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && (argc != 3 || std::wcscmp(argv[2], L"read") != 0)) {
        std::fputs("usage: file_holder FILE [read]\n", stderr);
        return 2;
    }
    const HANDLE file =
        CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open: %lu\n", GetLastError());
        return 1;
    }
    char first = 0;
    DWORD read = 0;
    if (argc == 3 && !ReadFile(file, &first, 1, &read, nullptr)) {
        std::fprintf(stderr, "cannot read: %lu\n", GetLastError());
        return 1;
    }
    std::printf("held %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
    }
    CloseHandle(file);
    return 0;
}
