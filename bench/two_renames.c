/* The least a switch process can be: a C program on libc alone that makes the two renames of a
 * switch and nothing else (no marker read, no lock, no check). The baseline of
 * switch_process_bench. Usage: two_renames FOLDER ACTIVE_KEY CHOSEN_KEY, or two_renames --version
 * to start, print one line and end, as zmien --version does. Built with
 * ZMIENIACZ_CHECK_HOLDERS, it first checks the two sets for programs holding them, as a switch
 * does (holders_check.c), and renames nothing if one does. */
#include <stdio.h>
#include <string.h>

#ifdef ZMIENIACZ_CHECK_HOLDERS
#include "bench/holders_check.h"
#endif

int main(int argc, char** argv) {
    char active[4096];
    char parked[4096];
    char chosen[4096];
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("two_renames 1");
        return 0;
    }
    if (argc != 4) {
        return 2;
    }
    snprintf(active, sizeof active, "%s/textures", argv[1]);
    snprintf(parked, sizeof parked, "%s/textures_%s", argv[1], argv[2]);
    snprintf(chosen, sizeof chosen, "%s/textures_%s", argv[1], argv[3]);
#ifdef ZMIENIACZ_CHECK_HOLDERS
    const char* const sets[] = {active, chosen};
    if (holders_check(sets, 2) != 0) {
        fputs("held\n", stderr);
        return 1;
    }
#endif
    if (rename(active, parked) != 0 || rename(chosen, active) != 0) {
        perror("rename");
        return 1;
    }
    return 0;
}
