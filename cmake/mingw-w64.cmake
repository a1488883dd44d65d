# What both Windows toolchains share; each sets CMAKE_SYSTEM_PROCESSOR, the triplet's first word,
# and includes this. The win32 thread model on both widths: no winpthread DLL to ship or link.
set(CMAKE_SYSTEM_NAME Windows)
set(zmieniacz_mingw ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${zmieniacz_mingw}-gcc-win32)
set(CMAKE_CXX_COMPILER ${zmieniacz_mingw}-g++-win32)
set(CMAKE_RC_COMPILER ${zmieniacz_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zmieniacz_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
