# Run by CPack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS):
# takes the compiler's .comment section out of every program, as Debian's
# dh_strip does; CPack's own strip keeps it.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/* ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_OBJCOPY_PROGRAM} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()
