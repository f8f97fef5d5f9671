# Checks that the format check covers every C++ file in the project: run as cmake
# -DSOURCE=<source folder> "-DFORMATTED=<the files it formats>" -P tests/lint/format_covers.cmake.
# In a clone, the project's files are those that git tracks or would track, which leaves out the
# build folders that .gitignore names (the package's checks copy the sources into theirs);
# elsewhere, such as in the release tarball, every file but those of build folders (those with a
# CMakeCache.txt). The known-wrong files of tests/lint/ are not the project's sources.
cmake_minimum_required(VERSION 3.25)

if(EXISTS "${SOURCE}/.git")
  execute_process(COMMAND git -C "${SOURCE}" ls-files --cached --others --exclude-standard
    -- "*.cpp" "*.h" OUTPUT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" listed "${listed}")
  set(files)
  foreach(path IN LISTS listed)
    if(NOT path STREQUAL "" AND EXISTS "${SOURCE}/${path}")
      list(APPEND files "${SOURCE}/${path}")
    endif()
  endforeach()
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE}/*.cpp" "${SOURCE}/*.h")
endif()
file(GLOB_RECURSE caches LIST_DIRECTORIES false "${SOURCE}/*/CMakeCache.txt")
set(left)
foreach(file IN LISTS files)
  file(RELATIVE_PATH path "${SOURCE}" "${file}")
  if(path MATCHES "^(\\.git|tests/lint)/" OR file IN_LIST FORMATTED)
    continue()
  endif()
  set(inBuild FALSE)
  foreach(cache IN LISTS caches)
    get_filename_component(build "${cache}" DIRECTORY)
    string(FIND "${file}" "${build}/" at)
    if(at EQUAL 0)
      set(inBuild TRUE)
    endif()
  endforeach()
  if(NOT inBuild)
    list(APPEND left "${file}")
  endif()
endforeach()
if(left)
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "the format check leaves out:\n  ${left}")
endif()
