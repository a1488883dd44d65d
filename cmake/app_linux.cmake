# The Linux program: the FLTK window over the POSIX file layer.
# Debian's FLTKConfig.cmake names files of packages that may be missing (fluid), so the library
# is found directly.
find_path(ZMIENIACZ_FLTK_INCLUDE_DIR FL/Fl.H)
find_library(ZMIENIACZ_FLTK_LIBRARY NAMES fltk)
if(NOT ZMIENIACZ_FLTK_INCLUDE_DIR OR NOT ZMIENIACZ_FLTK_LIBRARY)
  message(FATAL_ERROR "FLTK 1.3 not found (Debian package libfltk1.3-dev)")
endif()
add_library(zmieniacz_fltk INTERFACE IMPORTED)
set_target_properties(zmieniacz_fltk PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZMIENIACZ_FLTK_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${ZMIENIACZ_FLTK_LIBRARY}")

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

add_executable(zmieniacz app/main.cpp platform/ui_fltk.cpp ${zmieniacz_icon_header})
target_link_libraries(zmieniacz PRIVATE zmieniacz_window_start zmieniacz_remembered_folder
                                        zmieniacz_command_line zmieniacz_fltk)
set_target_properties(zmieniacz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
zmieniacz_warnings(zmieniacz)

# zmien, the console program.
add_executable(zmien app/zmien.cpp)
target_link_libraries(zmien PRIVATE zmien_command zmieniacz_command_line)
set_target_properties(zmien PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
zmieniacz_warnings(zmien)
include(cmake/install_linux.cmake)
