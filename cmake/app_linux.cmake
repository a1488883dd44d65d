# The Linux program: the FLTK window over the POSIX file layer.
# ZMIENIACZ_PORTABLE (the linux-portable preset) links the programs for the tar.gz, which players
# unpack on any distribution, a Steam Deck included: FLTK, libstdc++ and libgcc go into the
# programs, so that the window needs nothing but glibc and the X11 and font libraries every
# desktop has (pinned in app/linux/portable_libraries.txt), and zmien is one static executable. The
# .deb keeps Debian's shared FLTK and libstdc++, as Debian's policy asks.
option(ZMIENIACZ_PORTABLE "Link the programs for the tar.gz: FLTK and the C++ runtime static" OFF)

# Debian's FLTKConfig.cmake names files of packages that may be missing (fluid), so the library
# is found directly.
find_path(ZMIENIACZ_FLTK_INCLUDE_DIR FL/Fl.H)
if(ZMIENIACZ_PORTABLE)
  find_library(ZMIENIACZ_FLTK_STATIC_LIBRARY NAMES libfltk.a)
  set(zmieniacz_fltk_library ${ZMIENIACZ_FLTK_STATIC_LIBRARY})
else()
  find_library(ZMIENIACZ_FLTK_LIBRARY NAMES fltk)
  set(zmieniacz_fltk_library ${ZMIENIACZ_FLTK_LIBRARY})
endif()
if(NOT ZMIENIACZ_FLTK_INCLUDE_DIR OR NOT zmieniacz_fltk_library)
  message(FATAL_ERROR "FLTK 1.3 not found (Debian package libfltk1.3-dev)")
endif()
add_library(zmieniacz_fltk INTERFACE IMPORTED)
set_target_properties(zmieniacz_fltk PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZMIENIACZ_FLTK_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${zmieniacz_fltk_library}")
if(ZMIENIACZ_PORTABLE)
  # What Debian's libfltk.so.1.3 needs itself, which the static archive leaves to the program.
  find_package(X11 REQUIRED)
  find_package(Fontconfig REQUIRED)
  foreach(part Xft Xrender Xcursor Xfixes Xext Xinerama)
    if(NOT TARGET X11::${part})
      message(FATAL_ERROR "lib${part} not found (Debian package lib${part}-dev, in lower case)")
    endif()
    set_property(TARGET zmieniacz_fltk APPEND PROPERTY INTERFACE_LINK_LIBRARIES X11::${part})
  endforeach()
  set_property(TARGET zmieniacz_fltk APPEND PROPERTY INTERFACE_LINK_LIBRARIES
               X11::X11 Fontconfig::Fontconfig m)
endif()

# The window's icon: the pixels of the Windows icon, as arrays compiled into the program.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(zmieniacz_icon_header ${CMAKE_BINARY_DIR}/generated/app_icon.h)
add_custom_command(
  OUTPUT ${zmieniacz_icon_header}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/app/icon/seasons_icon.py header
          ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/Zmieniacz.ico ${zmieniacz_icon_header} 16 32 48 64
  DEPENDS app/icon/seasons_icon.py app/windows/Zmieniacz.ico
  COMMENT "Application icon for the FLTK window"
  VERBATIM)
# Other folders' targets that compile the FLTK side (the tests' status_sample) wait for it.
add_custom_target(zmieniacz_icon DEPENDS ${zmieniacz_icon_header})

add_executable(zmieniacz app/main.cpp platform/ui/ui_fltk.cpp ${zmieniacz_icon_header})
target_link_libraries(zmieniacz PRIVATE zmieniacz_window_start zmieniacz_remembered_folder
                                        zmieniacz_command_line zmieniacz_fltk)
set_target_properties(zmieniacz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
zmieniacz_warnings(zmieniacz)

# zmien, the console program.
add_executable(zmien app/zmien.cpp)
target_link_libraries(zmien PRIVATE zmien_command zmieniacz_command_line zmieniacz_host_start)
set_target_properties(zmien PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
zmieniacz_warnings(zmien)

if(ZMIENIACZ_PORTABLE)
  # --gc-sections drops the parts of the static archives' members that nothing calls: among them
  # std::random_device's, whose arc4random would need glibc 2.36.
  foreach(program zmieniacz zmien)
    target_link_options(${program} PRIVATE -Wl,--gc-sections)
  endforeach()
  # --as-needed names only the libraries the window calls.
  target_link_options(zmieniacz PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
  # The unwinder of the static libgcc looks up unwind tables through the loader's
  # _dl_find_object (glibc 2.35): app/portable_find_object.cpp answers it with dl_iterate_phdr.
  target_sources(zmieniacz PRIVATE app/portable_find_object.cpp)
  # zmien needs no library at all: it uses nothing that glibc loads at run time (NSS, iconv's
  # modules, dlopen), and --fatal-warnings turns glibc's warning about such a call in a static
  # program into a failed link. Static PIE keeps the addresses random. It goes among the
  # libraries, at the end of the line, as the last word on PIE after the -pie that CMake adds
  # (-static-libstdc++ would go back to shared linking after libstdc++: static covers it).
  target_link_options(zmien PRIVATE -Wl,--fatal-warnings)
  target_link_libraries(zmien PRIVATE -static-pie)
endif()
include(cmake/install_linux.cmake)
