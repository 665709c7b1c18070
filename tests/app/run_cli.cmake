# Runs the program as a user would and checks its exit status and output.
# -DEXE=path -DARGS=a;b -DEXPECT_EXIT=n [-DEXPECT_OUTPUT=regex] (stdout and stderr together)
execute_process(COMMAND ${EXE} ${ARGS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 60)
if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}; output:\n${output}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT output MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match \"${EXPECT_OUTPUT}\":\n${output}")
endif()
