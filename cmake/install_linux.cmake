# What `cmake --install` puts under the prefix on Linux: both programs, the desktop entry, the
# icon at the icon theme's sizes, the Polish man pages, the AppStream metainfo, the players'
# short README and guide, licence, copyright and changelog (the tar.gz: the first three at its
# top too, beside zainstaluj). Everything generated here is the same bytes for the same commit:
# the dates are the last commit's (or SOURCE_DATE_EPOCH's), gzip stores no name or time.
# Included by cmake/app_linux.cmake.
set(CMAKE_INSTALL_DOCDIR share/doc/zmieniacz CACHE PATH "Documentation (share/doc/zmieniacz)")
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ZMIENIACZ_MAINTAINER "Twórcy Zmieniacza <zmieniacz@example.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
# The identifier of the desktop entry and the metainfo: the reverse of the project's domain.
set(zmieniacz_app_id pl.zmieniacz.Zmieniacz)
set(zmieniacz_linux ${CMAKE_CURRENT_SOURCE_DIR}/app/linux)
set(zmieniacz_data ${CMAKE_BINARY_DIR}/generated/install)

# The release date: the last commit's, so that the man pages, metainfo and changelog do not
# change from one build of the same source to the next.
set(zmieniacz_epoch $ENV{SOURCE_DATE_EPOCH})
if(zmieniacz_epoch STREQUAL "")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                    OUTPUT_VARIABLE zmieniacz_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
endif()
set(zmieniacz_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT zmieniacz_epoch STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${zmieniacz_epoch})
endif()
string(TIMESTAMP ZMIENIACZ_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ZMIENIACZ_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${zmieniacz_saved_epoch}")

# The licence as the Debian copyright file gives it: each line indented, blank lines as " .".
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE zmieniacz_license)
string(REGEX REPLACE "^.*\n(Permission )" "\\1" zmieniacz_license "${zmieniacz_license}")
string(STRIP "${zmieniacz_license}" zmieniacz_license)
string(REPLACE "\n\n" "\n.\n" zmieniacz_license "${zmieniacz_license}")
string(REPLACE "\n" "\n " ZMIENIACZ_LICENSE_TEXT " ${zmieniacz_license}")

configure_file(${zmieniacz_linux}/${zmieniacz_app_id}.metainfo.xml.in
               ${zmieniacz_data}/${zmieniacz_app_id}.metainfo.xml @ONLY)
configure_file(${zmieniacz_linux}/copyright.in ${zmieniacz_data}/copyright @ONLY)
configure_file(${zmieniacz_linux}/changelog.in ${zmieniacz_data}/changelog @ONLY)
foreach(page zmieniacz zmien)
  configure_file(${zmieniacz_linux}/${page}.1.in ${zmieniacz_data}/${page}.1 @ONLY)
endforeach()

# Compressed as Debian wants them; -n keeps the name and the time out of the bytes.
set(zmieniacz_compressed)
foreach(file zmieniacz.1 zmien.1 changelog)
  add_custom_command(
    OUTPUT ${zmieniacz_data}/${file}.gz
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${zmieniacz_data}/${file} ${zmieniacz_data}/${file}.gz
    DEPENDS ${zmieniacz_data}/${file}
    VERBATIM)
  list(APPEND zmieniacz_compressed ${zmieniacz_data}/${file}.gz)
endforeach()

# The icon theme's sizes, from the same source as the Windows icon: its own picture where it
# has that size, drawn at the size otherwise.
set(zmieniacz_icon_sizes 16 22 24 32 48 64 128 256)
set(zmieniacz_icons)
foreach(size IN LISTS zmieniacz_icon_sizes)
  set(icon ${zmieniacz_data}/icons/${size}/zmieniacz.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zmieniacz_data}/icons/${size}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/app/icon/seasons_icon.py png
            ${CMAKE_CURRENT_SOURCE_DIR}/app/windows/Zmieniacz.ico ${size} ${icon}
    DEPENDS app/icon/seasons_icon.py app/windows/Zmieniacz.ico
    COMMENT "Icon ${size}x${size} for the icon theme"
    VERBATIM)
  list(APPEND zmieniacz_icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zmieniacz_install_data ALL DEPENDS ${zmieniacz_compressed} ${zmieniacz_icons})

install(TARGETS zmieniacz zmien RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, cpack) drops the compilers' version notes too,
# as Debian's dh_strip does: they tell a player nothing.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program zmieniacz zmien)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES ${zmieniacz_linux}/${zmieniacz_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zmieniacz_data}/${zmieniacz_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${zmieniacz_data}/zmieniacz.1.gz ${zmieniacz_data}/zmien.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# CZYTAJ-LINUX.md: the players' guide in Polish, as CZYTAJ.txt is for Windows players; README
# says in a few lines what the program is and where the guide lies (the developers' README.md
# stays with the source).
set(zmieniacz_player_documents ${zmieniacz_linux}/README LICENSE ${zmieniacz_linux}/CZYTAJ-LINUX.md)
install(FILES ${zmieniacz_player_documents} ${zmieniacz_data}/copyright
              ${zmieniacz_data}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The tar.gz's own: the install for one player, and beside it what a player opens first in the
# unpacked tree.
if(ZMIENIACZ_PORTABLE)
  install(PROGRAMS ${zmieniacz_linux}/zainstaluj DESTINATION .)
  install(FILES ${zmieniacz_player_documents} DESTINATION .)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package_linux.cmake)
