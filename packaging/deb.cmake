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
# Packages are made by root here; the files in them must not carry the build's own permissions.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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

add_custom_command(
  OUTPUT changelog.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(changelog ALL DEPENDS changelog.gz)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/stategame)

include(CPack)
