# Zmieniacz.exe: raw Win32, one static executable that imports system DLLs only.
# Included by the root CMakeLists.txt when WIN32, after zmieniacz_core and zmieniacz_files.

add_library(zmieniacz_ui STATIC platform/ui_win32.cpp)
target_link_libraries(zmieniacz_ui PUBLIC zmieniacz_core user32 gdi32 comctl32)
zmieniacz_warnings(zmieniacz_ui)
target_link_libraries(zmieniacz_files PUBLIC shell32)
target_link_libraries(zmieniacz_console PUBLIC shell32)

# Wide API only; Windows 8 headers for SetDefaultDllDirectories (Windows 7 has it with KB2533623).
foreach(target zmieniacz_files zmieniacz_ui zmieniacz_console)
  target_compile_definitions(${target} PRIVATE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0602 WINVER=0x0602)
endforeach()

add_executable(Zmieniacz WIN32 app/main.cpp app/windows/Zmieniacz.rc)
target_link_libraries(Zmieniacz PRIVATE zmieniacz_files zmieniacz_ui)
zmieniacz_warnings(Zmieniacz)
set_target_properties(Zmieniacz PROPERTIES
  OUTPUT_NAME Zmieniacz
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# windres and rc read the manifest relative to the script.
set_property(SOURCE app/windows/Zmieniacz.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/Zmieniacz.manifest)

# zmien.exe: the console program beside it, with its own manifest and version resource.
add_executable(zmien app/zmien.cpp app/windows/zmien.rc)
target_link_libraries(zmien PRIVATE zmien_command)
zmieniacz_warnings(zmien)
set_target_properties(zmien PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_property(SOURCE app/windows/zmien.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/zmien.manifest
  ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h)

set(zmieniacz_windows_targets zmieniacz_core zmieniacz_files zmieniacz_ui Zmieniacz
                              zmieniacz_console zmien_command zmien)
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
if(ZMIENIACZ_BUILD_TESTS)
  add_executable(files_win32_check tests/windows_binary/files_win32_check.cpp)
  target_link_libraries(files_win32_check PRIVATE zmieniacz_files)
  target_compile_definitions(files_win32_check PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                                                       NOMINMAX _WIN32_WINNT=0x0602)
  zmieniacz_warnings(files_win32_check)
  set_target_properties(files_win32_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(MSVC)
    set_property(TARGET files_win32_check PROPERTY
      MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  else()
    target_link_options(files_win32_check PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endif()
