/* See holders_check.h. Per process: its exe link (a kernel thread's names nothing; then the
 * task folder's link count tells a process whose main thread ended), its maps, its mount
 * namespace, its working folder and every descriptor's link; a matching text is confirmed by
 * stat through the link. The mounts are read once, as the reading reads them. */
#define _GNU_SOURCE
#include "bench/holders_check.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Counts the processes that hold one of at most eight folders by walking /proc. holders_check
   first resolves the folders to real paths and devices, then, for each process, gives the links of
   its working folder and descriptors to link_held and its mappings to maps_held; both compare
   paths through inside. The large buffers are static, so two calls must not run at the same time. */
enum { kMaxFolders = 8 };

struct folder {
    char path[PATH_MAX];
    size_t length;
    dev_t device;
};

/* A prefix alone is not enough: for the folder /a/textures, the path /a/textures_lato/x has "_"
   where the folder ends and is refused, while /a/textures/x has "/" and is accepted. The path
   comes with a length because neither caller's text ends with a null at that point. */
static int inside(const char* path, size_t length, const struct folder* folder) {
    return length >= folder->length && memcmp(path, folder->path, folder->length) == 0 &&
           (length == folder->length || path[folder->length] == '/');
}

/* Whether the link's text lies inside a folder, confirmed by its device. */
static int link_held(int proc, const char* link, const struct folder* folders, int count) {
    char text[PATH_MAX];
    const ssize_t got = readlinkat(proc, link, text, sizeof text);
    /* readlinkat cuts a long text silently, so a full buffer counts as unreadable. Sockets and
       pipes have texts such as "pipe:[123]", without a leading slash, and end here. */
    if (got <= 0 || got >= (ssize_t)sizeof text || text[0] != '/') {
        return 0;
    }
    for (int at = 0; at < count; ++at) {
        struct stat info;
        /* The text is compared first, so only a match costs a stat. Flags of 0 follow the link to
           the open file itself: the same text seen from another mount namespace can name a file on
           another device. */
        if (inside(text, (size_t)got, &folders[at]) && fstatat(proc, link, &info, 0) == 0 &&
            info.st_dev == folders[at].device) {
            return 1;
        }
    }
    return 0;
}

static int maps_held(const char* maps, size_t size, const struct folder* folders, int count) {
    for (const char* line = maps; line < maps + size;) {
        const char* end = memchr(line, '\n', (size_t)(maps + size - line));
        if (end == NULL) {
            end = maps + size;
        }
        /* The fields before the path contain no slash, so the first " /" starts it. Anonymous
           memory and names such as [heap] give NULL, and the loop below is skipped. */
        const char* path = memmem(line, (size_t)(end - line), " /", 2);
        for (int at = 0; path != NULL && at < count; ++at) {
            if (inside(path + 1, (size_t)(end - path - 1), &folders[at])) {
                return 1;
            }
        }
        line = end + 1;
    }
    return 0;
}

int holders_check(const char* const* folders, int count) {
    struct folder targets[kMaxFolders];
    int targeted = 0;
    /* targeted advances only when a folder resolves, so one that does not exist leaves no gap in
       targets; its slot is reused by the next. */
    for (int at = 0; at < count && targeted < kMaxFolders; ++at) {
        struct stat info;
        if (realpath(folders[at], targets[targeted].path) != NULL &&
            stat(targets[targeted].path, &info) == 0) {
            targets[targeted].length = strlen(targets[targeted].path);
            targets[targeted].device = info.st_dev;
            ++targeted;
        }
    }
    /* The mounts, read as the reading reads them for the folders' other paths. */
    static char mounts[1 << 16];
    const int mountinfo = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    while (mountinfo >= 0 && read(mountinfo, mounts, sizeof mounts) > 0) {
    }
    if (mountinfo >= 0) {
        close(mountinfo);
    }
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return -1;
    }
    char own[64] = "";
    (void)!readlinkat(proc, "self/ns/mnt", own, sizeof own - 1);
    static char maps[1 << 20];
    static char entries[32768], descriptors[32768];
    int holders = 0;
    /* A second descriptor is read through as the listing, while proc stays the base for the
       relative names below. */
    const int all = openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (ssize_t got; (got = getdents64(all, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const struct dirent64* entry = (const struct dirent64*)(entries + at);
            /* Records vary in length. Stepping on before the checks lets each continue below move
               to the next entry. */
            at += entry->d_reclen;
            char* end = NULL;
            const unsigned long pid = strtoul(entry->d_name, &end, 10);
            /* Only names made wholly of digits are processes; "self" leaves end at the start of
               the name and is skipped. */
            if (end == entry->d_name || *end != '\0') {
                continue;
            }
            char name[64], link[PATH_MAX], byte[1];
            snprintf(name, sizeof name, "%lu/exe", pid);
            /* One byte is enough: readlinkat returns the number of bytes stored, so a readable
               link gives 1. */
            if (readlinkat(proc, name, byte, 1) <= 0) {
                struct stat task;
                snprintf(name, sizeof name, "%lu/task", pid);
                /* The link count of task is two plus the number of threads. A kernel thread gives
                   3; a process whose main thread ended while another runs gives at least 4 and is
                   kept. Errors other than ENOENT, such as a refused permission, skip the process. */
                if (errno != ENOENT || fstatat(proc, name, &task, 0) != 0 || task.st_nlink <= 3) {
                    continue;
                }
            }
            snprintf(name, sizeof name, "%lu/maps", pid);
            const int file = openat(proc, name, O_RDONLY | O_CLOEXEC);
            size_t size = 0;
            /* One read of a /proc file may return only part of it, so reading goes on until 0, an
               error or a full buffer. */
            for (ssize_t read_now; file >= 0 && size < sizeof maps &&
                                   (read_now = read(file, maps + size, sizeof maps - size)) > 0;) {
                size += (size_t)read_now;
            }
            if (file >= 0) {
                close(file);
            }
            if (size == 0) {
                continue;
            }
            char space[64];
            snprintf(name, sizeof name, "%lu/ns/mnt", pid);
            (void)!readlinkat(proc, name, space, sizeof space);
            snprintf(name, sizeof name, "%lu/cwd", pid);
            int held = link_held(proc, name, targets, targeted);
            snprintf(name, sizeof name, "%lu/fd", pid);
            const int fds = openat(proc, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (ssize_t listed; fds >= 0 &&
                                 (listed = getdents64(fds, descriptors, sizeof descriptors)) > 0;) {
                for (ssize_t in = 0; in < listed;) {
                    const struct dirent64* fd = (const struct dirent64*)(descriptors + in);
                    in += fd->d_reclen;
                    /* Leaves out "." and ".."; the other names are descriptor numbers. */
                    if (fd->d_name[0] != '.') {
                        snprintf(link, sizeof link, "%lu/fd/%s", pid, fd->d_name);
                        held |= link_held(proc, link, targets, targeted);
                    }
                }
            }
            if (fds >= 0) {
                close(fds);
            }
            held |= maps_held(maps, size, targets, targeted);
            /* The helpers return 0 or 1 and are joined with |=, so a process with many matches
               still adds one. */
            holders += held;
        }
    }
    close(all);
    close(proc);
    return holders;
}
