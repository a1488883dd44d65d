// The report of a check program run under Wine: every failed check printed, the exit code 1 when
// there was one.
#pragma once

#include <cstdio>
#include <string>

namespace check_report {

inline int checks = 0;
inline int failures = 0;

inline void check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// The summary line; main's exit code.
inline int finish() {
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace check_report
