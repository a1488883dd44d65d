// holders_bench_win32 FOLDER...: the Windows programs' check for programs holding the folders,
// alone, run under Wine by scripts/bench; prints the median time of one check in microseconds
// and the holders it found.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/processes/process_table.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<switching::Path> folders(argv + 1, argv + argc);
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    std::size_t holders = 0;
    for (int run = 0; run < 21; ++run) {
        LARGE_INTEGER start{}, end{};
        QueryPerformanceCounter(&start);
        holders = platform::processTableHolders(folders).size();
        QueryPerformanceCounter(&end);
        times.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                        static_cast<double>(frequency.QuadPart));
    }
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    std::printf("%.0f %zu\n", times[10], holders);
    return 0;
}
