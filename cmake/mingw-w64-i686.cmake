# The shipped Windows programs: 32-bit, so that they start on 32-bit Windows 7 SP1 to 10 as on
# 64-bit Windows (through WoW64) and on Windows on ARM.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
