# Every Linux program and library hardened as Debian builds its packages (dpkg-buildflags with
# hardening=+all): fortified calls, stack protector and stack clash protection, control-flow
# protection, position-independent executables and read-only relocations bound at start.
# Included by the root CMakeLists.txt before any target.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MSVC)
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  add_compile_options(-fcf-protection)
endif()
# _FORTIFY_SOURCE needs optimisation, and the sanitizer presets check the same calls themselves.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
add_link_options(-Wl,-z,relro,-z,now)
