# Zmieniacz.exe: raw Win32, one static executable that imports system DLLs only.
# Included by the root CMakeLists.txt when WIN32, after zmieniacz_switching and zmieniacz_files.

# Every program linked from here on: no link time stamp in the PE header (and so the same
# checksum), so that the same source gives the same bytes. The objects below are compiled for
# link-time optimisation, which every program linking them does in one partition: GCC 12 splitting
# the program into several stops with an internal error (in binds_to_current_def_p).
if(NOT MSVC)
  add_link_options(-Wl,--no-insert-timestamp -flto -flto-partition=one)
endif()

# The window renames through the shell on Windows; zmien.exe, without it, imports no SHELL32.
add_library(zmieniacz_ui STATIC platform/ui/ui_win32.cpp platform/shell_rename/shell_rename_win32.cpp)
target_link_libraries(zmieniacz_ui PUBLIC zmieniacz_window zmieniacz_files user32 gdi32 comctl32
                                          shell32)
zmieniacz_warnings(zmieniacz_ui)
# Both programs narrow their DLL search first thing; the shell loads DLLs on their behalf.
add_library(zmieniacz_dll_search STATIC platform/dll_search/dll_search_win32.cpp)
target_include_directories(zmieniacz_dll_search PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
zmieniacz_warnings(zmieniacz_dll_search)
target_link_libraries(zmieniacz_ui PUBLIC zmieniacz_dll_search)
# Under Wine the console's window tells whether a terminal outlives the program; the launcher's
# notice is a message box. Both load USER32 when they need it (platform/dll_search/dll_search.h).
target_link_libraries(zmieniacz_console PUBLIC zmieniacz_dll_search)
target_link_libraries(zmieniacz_host_start PUBLIC zmieniacz_dll_search)

# Wide API only. Windows 7 headers: the program starts on Windows 7 SP1, so the headers hide what
# it lacks (mingw-w64 declares some newer calls regardless; tests/windows_binary pins the imports).
set(zmieniacz_windows_definitions
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
foreach(target zmieniacz_files zmieniacz_ui zmieniacz_console zmieniacz_dll_search
               zmieniacz_command_line zmieniacz_host_start)
  target_compile_definitions(${target} PRIVATE ${zmieniacz_windows_definitions})
endforeach()

# The version of project() flows into the resources: the version block and the manifest.
set(zmieniacz_version_parts)
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND zmieniacz_version_parts 0)
  else()
    list(APPEND zmieniacz_version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN zmieniacz_version_parts "." ZMIENIACZ_VERSION_QUAD)
list(JOIN zmieniacz_version_parts ", " ZMIENIACZ_VERSION_COMMAS)
set(zmieniacz_resources ${CMAKE_BINARY_DIR}/generated/resources)
configure_file(app/windows/version.h.in ${zmieniacz_resources}/version.h @ONLY)
foreach(program Zmieniacz zmien)
  configure_file(app/windows/${program}.manifest.in ${zmieniacz_resources}/${program}.manifest @ONLY)
endforeach()

add_executable(Zmieniacz WIN32 app/main.cpp app/windows/Zmieniacz.rc)
target_link_libraries(Zmieniacz PRIVATE zmieniacz_window_start
                                        zmieniacz_command_line zmieniacz_ui)
zmieniacz_warnings(Zmieniacz)
set_target_properties(Zmieniacz PROPERTIES
  OUTPUT_NAME Zmieniacz
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# windres and rc find the icon beside the script and the generated files on the include path.
foreach(program Zmieniacz zmien)
  set_property(SOURCE app/windows/${program}.rc APPEND PROPERTY INCLUDE_DIRECTORIES
    ${zmieniacz_resources})
  set_property(SOURCE app/windows/${program}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${zmieniacz_resources}/${program}.manifest ${zmieniacz_resources}/version.h
    ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/version_info.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/${program}.ico)
endforeach()

# zmien.exe: the console program beside it, with its own manifest and version resource.
add_executable(zmien app/zmien.cpp app/windows/zmien.rc)
target_link_libraries(zmien PRIVATE zmien_command zmieniacz_command_line zmieniacz_host_start)
zmieniacz_warnings(zmien)
set_target_properties(zmien PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(zmieniacz_windows_targets zmieniacz_switching zmieniacz_texts zmieniacz_window
                              zmieniacz_files zmieniacz_dll_search zmieniacz_ui Zmieniacz
                              zmieniacz_console zmien_command zmien zmieniacz_command_line
                              zmieniacz_program_folder zmieniacz_window_start zmieniacz_host_start)
if(MSVC)
  # Static run-time, GUI subsystem with the console entry point (app/main.cpp has main()),
  # ASLR, DEP and CFG; the manifest comes from the resource script, not from the linker.
  set_property(TARGET ${zmieniacz_windows_targets} PROPERTY
    MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  foreach(target ${zmieniacz_windows_targets})
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:/guard:cf>)
  endforeach()
  set(zmieniacz_hardening /DYNAMICBASE /HIGHENTROPYVA /NXCOMPAT /GUARD:CF /MANIFEST:NO)
  target_link_options(Zmieniacz PRIVATE /SUBSYSTEM:WINDOWS /ENTRY:mainCRTStartup
                                        ${zmieniacz_hardening})
  target_link_options(zmien PRIVATE /SUBSYSTEM:CONSOLE ${zmieniacz_hardening})
else()
  # Unused code and data go, so the executable stays small without iostreams or filesystem. -Oz
  # (GCC 12) over the build type's -Os, and no RTTI beyond what exceptions need (nothing asks for
  # typeid or dynamic_cast): 4 KiB less of each 32-bit program. Optimised at link time, as one
  # program across the libraries, what one object alone cannot see is inlined or dropped.
  foreach(target ${zmieniacz_windows_targets})
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections -fdata-sections -Oz -fno-rtti -flto>)
  endforeach()
  # ASLR (with the relocation table it needs) and DEP on both widths. 64-bit: ASLR over the whole
  # address space. 32-bit: the 4 GB of a WoW64 process, and no SEH handler anywhere in the image
  # (GCC unwinds by DWARF tables, the run-time sets an unhandled-exception filter, not a frame
  # handler; GNU ld writes no SafeSEH table, so NO_SEH is what it offers instead).
  set(zmieniacz_hardening -static -static-libgcc -static-libstdc++ -s
    -Wl,--gc-sections -Wl,--dynamicbase -Wl,--enable-reloc-section -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND zmieniacz_hardening -Wl,--high-entropy-va)
  else()
    list(APPEND zmieniacz_hardening -Wl,--large-address-aware -Wl,--no-seh)
  endif()
  foreach(program Zmieniacz zmien)
    target_sources(${program} PRIVATE app/windows/quiet_terminate.cpp
                                      app/windows/runtime_throws.cpp)
  endforeach()
  target_link_options(Zmieniacz PRIVATE -mwindows ${zmieniacz_hardening})
  target_link_options(zmien PRIVATE -mconsole ${zmieniacz_hardening})
endif()

# The tests' Windows tools: the Linux tree runs them under Wine (tests/windows_binary, tests/e2e,
# tests/console).
if(BUILD_TESTING)
  # A test tool run under Wine beside the programs, linked as they are, never shipped.
  function(zmieniacz_windows_test_tool target)
    target_compile_definitions(${target} PRIVATE ${zmieniacz_windows_definitions})
    zmieniacz_warnings(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    if(MSVC)
      set_property(TARGET ${target} PROPERTY
        MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    else()
      # Its own objects as the libraries' are, for link-time optimisation and without RTTI: GNU
      # ld takes an inline function from an ordinary object and from an optimised library for two
      # definitions, and the optimiser takes a class's vtable with and without RTTI for two.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-flto -fno-rtti>)
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
  endfunction()

  # One reads and answers the console of zmien.exe in a console of its own and one holds a file
  # open as a running host does (tests/console), one reads the buttons of the window's questions
  # (tests/e2e); all start at wmain.
  foreach(source tests/console/console_probe.cpp tests/console/file_holder.cpp
                 tests/e2e/dialog_probe.cpp)
    get_filename_component(probe ${source} NAME_WE)
    add_executable(${probe} ${source})
    zmieniacz_windows_test_tool(${probe})
    if(NOT MSVC)
      target_link_options(${probe} PRIVATE -municode)
    endif()
  endforeach()

  # scripts/bench's Wine lines: the two renames of a switch alone (MoveFileW twice, KERNEL32
  # only), and the check for programs holding the sets alone.
  enable_language(C)
  add_executable(two_renames_win32 bench/two_renames_win32.c)
  add_executable(holders_bench_win32 bench/holders_bench_win32.cpp)
  target_link_libraries(holders_bench_win32 PRIVATE zmieniacz_files)
  foreach(tool two_renames_win32 holders_bench_win32)
    zmieniacz_windows_test_tool(${tool})
    if(NOT MSVC)
      target_link_options(${tool} PRIVATE -municode)
    endif()
  endforeach()

  # The host zmien.exe starts after " -- ", which records its command line, and a shortcut's
  # start of a command line in a folder (tests/console); GUI programs, as a host and Explorer are.
  foreach(source tests/console/test_host.cpp tests/console/start_line.cpp)
    get_filename_component(tool ${source} NAME_WE)
    add_executable(${tool} WIN32 ${source})
    zmieniacz_windows_test_tool(${tool})
    if(NOT MSVC)
      target_link_options(${tool} PRIVATE -municode -mwindows)
    endif()
  endforeach()

  add_executable(files_win32_check tests/windows_binary/files_win32_check.cpp
                                   platform/shell_rename/shell_rename_win32.cpp)
  target_link_libraries(files_win32_check PRIVATE zmieniacz_files shell32)
  zmieniacz_windows_test_tool(files_win32_check)
  # The DLL-search fallback of a Windows 7 without KB2533623, in a process of its own.
  add_executable(dll_search_check tests/windows_binary/dll_search_check.cpp)
  target_link_libraries(dll_search_check PRIVATE zmieniacz_dll_search)
  zmieniacz_windows_test_tool(dll_search_check)

  # The form with a given status text, or the message box of a folder's state, to compare the
  # real window with (tests/e2e/status_sample.cpp).
  add_executable(status_sample WIN32 tests/e2e/status_sample.cpp)
  target_link_libraries(status_sample PRIVATE zmieniacz_window zmieniacz_files zmieniacz_ui)
  zmieniacz_windows_test_tool(status_sample)
endif()
