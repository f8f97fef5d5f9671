# Run by cpack on the package's files once they are in place: takes out the compilers' .comment
# section, which says only what built the game (Debian's dh_strip does the same).
file(GLOB_RECURSE games "${CPACK_TEMPORARY_DIRECTORY}/*/games/stategame")
foreach(game ${games})
  execute_process(COMMAND "${CPACK_STATEGAME_OBJCOPY}" --remove-section=.comment "${game}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
