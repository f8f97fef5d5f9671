# Checks that the package's build runs every test but those with the label LEFT_OUT: the tests that
# the rules file RULES has dh_auto_test run, as ctest selects them in BUILD, against every test of
# BUILD without that label. debian/rules is not read as text: make prints the commands of its test
# target, which run with a dh_auto_test that only hands on to ctest the ARGS it is given. Run as
# cmake -DRULES=<rules file> -DBUILD=<build folder> -DCTEST=<ctest> -DLEFT_OUT=<label>
# -P package_build_tests.cmake.
cmake_minimum_required(VERSION 3.25)

# The names of the tests that ctest runs in BUILD with `arguments`, one a line.
function(selected out)
  execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N ${ARGN}
    OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests of ${BUILD} with: ${ARGN}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listed}")
  list(TRANSFORM lines REPLACE "Test +#[0-9]+: " "")
  list(SORT lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

execute_process(
  COMMAND sh -c [=[
dh_auto_test() {
  while [ $# -gt 0 ] && [ "$1" != -- ]; do shift; done
  [ $# -gt 0 ] && shift
  for argument; do
    case $argument in ARGS+=*) printf '%s\n' "${argument#ARGS+=}" ;; esac
  done
}
commands=$(make -s -n -f "$1" override_dh_auto_test) || exit 1
eval "$commands"
]=] sh ${RULES}
  OUTPUT_VARIABLE arguments RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make cannot say what the test target of ${RULES} runs")
endif()
separate_arguments(arguments UNIX_COMMAND "${arguments}")

selected(run ${arguments})
selected(all)
# The fixtures that they require are not theirs: -FA keeps ctest from adding them.
selected(leftOut -L "^${LEFT_OUT}$" -FA ".*")
set(due ${all})
if(leftOut)
  list(REMOVE_ITEM due ${leftOut})
endif()
if(NOT due)
  message(FATAL_ERROR "BUILD has no test without the label ${LEFT_OUT}")
endif()

set(missing ${due})
if(run)
  list(REMOVE_ITEM missing ${run})
endif()
set(extra ${run})
if(due)
  list(REMOVE_ITEM extra ${due})
endif()
# A few names of a list, and how many more it has.
function(some out)
  list(LENGTH ARGN size)
  if(size GREATER 8)
    list(SUBLIST ARGN 0 8 ARGN)
    math(EXPR more "${size} - 8")
    list(APPEND ARGN "and ${more} more")
  endif()
  list(JOIN ARGN ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

list(LENGTH run count)
list(JOIN arguments " " shown)
if(missing OR extra)
  some(missing ${missing})
  some(extra ${extra})
  # Said unwrapped, for the tests that hold it to what it says.
  message(NOTICE "the package's build, with ctest ${shown}, runs ${count} tests. It leaves out: "
    "${missing}. It runs what it should leave out: ${extra}.")
  message(FATAL_ERROR "the package's build does not run the tests it should")
endif()
message("the package's build runs all ${count} tests without the label ${LEFT_OUT}")
