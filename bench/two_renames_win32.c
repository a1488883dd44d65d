/* The least a switch under Wine can be: a Windows program on KERNEL32 alone that makes the two
 * renames of a switch (MoveFileW twice) and nothing else. The baseline of scripts/bench's Wine
 * lines. Usage: two_renames_win32.exe FOLDER ACTIVE_KEY CHOSEN_KEY, or two_renames_win32.exe
 * --version to start, print one line and end, as zmien.exe --version does. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    wchar_t active[1024], parked[1024], chosen[1024];
    if (argc == 2 && wcscmp(argv[1], L"--version") == 0) {
        puts("two_renames_win32 1");
        return 0;
    }
    if (argc != 4) {
        return 2;
    }
    swprintf(active, 1024, L"%ls\\textures", argv[1]);
    swprintf(parked, 1024, L"%ls\\textures_%ls", argv[1], argv[2]);
    swprintf(chosen, 1024, L"%ls\\textures_%ls", argv[1], argv[3]);
    return MoveFileW(active, parked) && MoveFileW(chosen, active) ? 0 : 1;
}
