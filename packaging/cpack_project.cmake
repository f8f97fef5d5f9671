# Read by cpack before it makes each package. A Debian package is refused where it would come out
# wrong: without its dependencies, or with modes that depend on the umask of whoever made it.
if(CPACK_GENERATOR STREQUAL "DEB")
  # CPack itself would write a package with an empty Depends: line and report success.
  foreach(need "dpkg-shlibdeps:dpkg-dev" "file:file")
    string(REPLACE ":" ";" need "${need}")
    list(GET need 0 program)
    list(GET need 1 package)
    unset(found)
    find_program(found ${program} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT found)
      message(FATAL_ERROR "stategame: making the package needs ${program}: "
                          "apt-get install ${package}")
    endif()
  endforeach()
  # The package's files and its archive members take their modes from the files that CPack
  # writes, so from the umask; dpkg-buildpackage sets 0022 for the same reason.
  execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT umask STREQUAL "0022")
    message(FATAL_ERROR "stategame: the package is made with umask 0022, not ${umask}: "
                        "cmake --build BUILD --target deb sets it")
  endif()
  # Every time stamp in the package is the changelog's, as SOURCE_DATE_EPOCH is in a Debian build.
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_STATEGAME_SOURCE_DATE_EPOCH}")
endif()
