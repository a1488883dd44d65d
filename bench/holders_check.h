/* The least a check for programs holding folders can be, in C on libc alone: the same files of
 * /proc that the process table's reading opens, compared with the folders' real paths the same
 * way. The peer of the look and of the switch in the benchmarks. */
#ifndef ZMIENIACZ_BENCH_HOLDERS_CHECK_H
#define ZMIENIACZ_BENCH_HOLDERS_CHECK_H

#ifdef __cplusplus
extern "C" {
#endif

/* The number of processes that hold one of the folders (their working folder, an open file or a
 * mapping inside), -1 if /proc cannot be read. */
int holders_check(const char* const* folders, int count);

#ifdef __cplusplus
}
#endif

#endif
