# Makes the release tarball of a version, stategame-VERSION.tar.gz: git archive of the version's
# release commit, less Debian's packaging (debian/), which distributions add on their own. A
# distribution keeps one upstream tarball for each version, so every later commit must make the
# same bytes: git archive gives every file the commit's time, owner and group 0 and git's own
# order, the umask and the compressor are set here over whatever a user's git configuration says,
# and gzip -n keeps out a name and a time. It refuses, making nothing, where the release commit is
# not in the clone or is of another version, and where this machine's git or gzip makes other bytes
# than the release's. A version with no release commit yet is made from HEAD.
#
#   cmake -DSOURCE=<top of the clone> -DVERSION=<version> -DCOMMIT=<release commit or empty>
#     -DSHA256=<the release's sha256 or empty> -DOUTPUT=<tarball> -P release_tarball.cmake
cmake_minimum_required(VERSION 3.25)

function(refuse why)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "stategame: no release tarball of ${VERSION}: ${why}")
endfunction()
set(git git -C ${SOURCE})

if(COMMIT STREQUAL "")
  set(COMMIT HEAD)
  message(STATUS "stategame: ${VERSION} has no release commit yet (release_commit in "
    "CMakeLists.txt), so this is HEAD's tarball: another commit makes other bytes")
else()
  execute_process(COMMAND ${git} rev-parse --quiet --verify ${COMMIT}^{commit}
    RESULT_VARIABLE missing OUTPUT_QUIET)
  if(missing)
    refuse("its release commit ${COMMIT} is not in this clone: fetch it, or clone without --depth")
  endif()
  execute_process(COMMAND ${git} show ${COMMIT}:CMakeLists.txt OUTPUT_VARIABLE lists)
  string(REGEX MATCH "project\\(stategame VERSION ([^ )]+)" found "${lists}")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    refuse("its release commit ${COMMIT} is of ${CMAKE_MATCH_1}; a new version has no release "
      "commit until it is released")
  endif()
  execute_process(COMMAND ${git} diff --quiet ${COMMIT} HEAD -- . ":(exclude)debian"
    RESULT_VARIABLE changed)
  if(changed)
    message(STATUS "stategame: HEAD changes files of ${VERSION}'s release commit ${COMMIT}; "
      "the tarball is the release's, without them, and the next version releases them")
  endif()
endif()

execute_process(
  COMMAND ${git} -c tar.umask=0022 -c "tar.tar.gz.command=gzip -cn"
    archive --format=tar.gz --prefix=stategame-${VERSION}/ --output=${OUTPUT}
    ${COMMIT} -- . ":(exclude)debian"
  RESULT_VARIABLE failed)
if(failed)
  refuse("git archive failed")
endif()
if(NOT SHA256 STREQUAL "")
  file(SHA256 ${OUTPUT} made)
  if(NOT made STREQUAL SHA256)
    refuse("git archive and gzip here make other bytes (sha256 ${made}) than the release's "
      "(${SHA256}); take the release's tarball from where it was published")
  endif()
endif()
message(STATUS "stategame: ${OUTPUT}, of ${COMMIT}")
