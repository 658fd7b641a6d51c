# Runs COMMAND (a list) and checks its exit status against EXPECT_EXIT and its output against
# the regular expressions EXPECT_STDOUT and EXPECT_STDERR (each optional).
execute_process(COMMAND ${COMMAND}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
set(failed "")
if(NOT status STREQUAL EXPECT_EXIT)
  string(APPEND failed "exit status ${status}, expected ${EXPECT_EXIT}\n")
endif()
if(NOT EXPECT_STDOUT STREQUAL "" AND NOT out MATCHES "${EXPECT_STDOUT}")
  string(APPEND failed "stdout does not match: ${EXPECT_STDOUT}\n")
endif()
if(NOT EXPECT_STDERR STREQUAL "" AND NOT err MATCHES "${EXPECT_STDERR}")
  string(APPEND failed "stderr does not match: ${EXPECT_STDERR}\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}--- command: ${COMMAND}\n--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
