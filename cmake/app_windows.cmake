# Zmieniacz.exe: raw Win32, one static executable that imports system DLLs only.
# Included by the root CMakeLists.txt when WIN32, after zmieniacz_core and zmieniacz_files.

# Every program linked from here on: no link time stamp in the PE header (and so the same
# checksum), so that the same source gives the same bytes.
if(NOT MSVC)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

add_library(zmieniacz_ui STATIC platform/ui_win32.cpp)
target_link_libraries(zmieniacz_ui PUBLIC zmieniacz_files user32 gdi32 comctl32)
zmieniacz_warnings(zmieniacz_ui)
target_link_libraries(zmieniacz_files PUBLIC shell32)
target_link_libraries(zmieniacz_command_line PUBLIC shell32)
# Every Windows program narrows its DLL search at start-up; the shell loads DLLs on its behalf.
target_sources(zmieniacz_files PRIVATE platform/dll_search_win32.cpp)

# Wide API only. Windows 7 headers: the program starts on Windows 7 SP1, so the headers hide what
# it lacks (mingw-w64 declares some newer calls regardless; tests/windows_binary pins the imports).
set(zmieniacz_windows_definitions
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
foreach(target zmieniacz_files zmieniacz_ui zmieniacz_console zmieniacz_command_line)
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
target_link_libraries(Zmieniacz PRIVATE zmieniacz_program_folder zmieniacz_command_line
                                        zmieniacz_ui)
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
    ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/Zmieniacz.ico)
endforeach()

# zmien.exe: the console program beside it, with its own manifest and version resource.
add_executable(zmien app/zmien.cpp app/windows/zmien.rc)
target_link_libraries(zmien PRIVATE zmien_command)
zmieniacz_warnings(zmien)
set_target_properties(zmien PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(zmieniacz_windows_targets zmieniacz_core zmieniacz_files zmieniacz_ui Zmieniacz
                              zmieniacz_console zmien_command zmien zmieniacz_command_line
                              zmieniacz_program_folder)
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
  # Unused code and data go, so the executable stays small without iostreams or filesystem.
  foreach(target ${zmieniacz_windows_targets})
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections -fdata-sections>)
  endforeach()
  set(zmieniacz_hardening -static -static-libgcc -static-libstdc++ -s
    -Wl,--gc-sections -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  foreach(program Zmieniacz zmien)
    target_sources(${program} PRIVATE app/windows/quiet_terminate.cpp)
  endforeach()
  target_link_options(Zmieniacz PRIVATE -mwindows ${zmieniacz_hardening})
  target_link_options(zmien PRIVATE -mconsole ${zmieniacz_hardening})
endif()

# The file layer checked against a real file system and shell; the Linux tree runs it under Wine
# (tests/windows_binary).
if(BUILD_TESTING)
  add_executable(files_win32_check tests/windows_binary/files_win32_check.cpp)
  target_link_libraries(files_win32_check PRIVATE zmieniacz_files)
  target_compile_definitions(files_win32_check PRIVATE ${zmieniacz_windows_definitions})
  zmieniacz_warnings(files_win32_check)
  set_target_properties(files_win32_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(MSVC)
    set_property(TARGET files_win32_check PROPERTY
      MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  else()
    target_link_options(files_win32_check PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endif()
