# The Debian package, made from the build folder with `cpack -G DEB`: the game and its manual as
# `cmake --install` puts them, and the copyright and changelog that Debian asks of every package.

set(CPACK_PACKAGE_NAME stategame)
set(CPACK_PACKAGE_VENDOR "The stategame authors")
set(CPACK_PACKAGE_CONTACT "The stategame authors <stategame@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console game of moving a character between seven states")
# CPack puts the summary above this as the first line and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "You steer one character through seven states (idle, walk, run, fall, fight,
lose and getup) by typing their names. A fixed table says which moves are
allowed. The character starts in idle, and the game ends when it reaches lose.

The game reads words from standard input and writes to standard output, so it
plays at a terminal and through pipes alike.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# Debian's machine-readable copyright file, made from LICENSE: its copyright line, then the
# licence text indented by one blank, with " ." for each empty line.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
set(copyright "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\nPermission" "Permission" licenseText "${license}")
string(STRIP "${licenseText}" licenseText)
string(REPLACE "\n" "\n " licenseText "${licenseText}")
string(REPLACE "\n \n" "\n .\n" licenseText "${licenseText}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: stategame

Files: *
Copyright: ${copyright}
License: Expat
 ${licenseText}
")

# The package's time stamp is the date of the changelog's top entry, as a Debian build takes its
# SOURCE_DATE_EPOCH from there; cpack_project.cmake hands it to cpack.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" released "${trailer}")
execute_process(COMMAND date -u -d "${released}" +%s OUTPUT_VARIABLE CPACK_STATEGAME_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_STATEGAME_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_comment.cmake)

add_custom_command(
  OUTPUT changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(changelog ALL DEPENDS changelog.gz)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/stategame)

include(CPack)

# Makes the Debian package in the build folder under the umask that it needs, whoever makes it.
add_custom_target(deb
  COMMAND sh -c "umask 0022 && exec \"$0\" -G DEB" ${CMAKE_CPACK_COMMAND}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS stategame manual changelog
  VERBATIM)
