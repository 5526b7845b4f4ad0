# Run by CPack on the staged files, after its own strip (CPACK_PRE_BUILD_SCRIPTS):
# the program and the module also lose their .comment and .note sections, as
# dh_strip leaves the binaries of a Debian package.
file(GLOB_RECURSE binaries LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/usr/bin/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*.so")
foreach(binary ${binaries})
  execute_process(COMMAND ${CPACK_KADREL_OBJCOPY} --remove-section=.comment --remove-section=.note ${binary}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_KADREL_OBJCOPY} could not trim ${binary}")
  endif()
endforeach()
