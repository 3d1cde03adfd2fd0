# Runs corvid-bench with ARGS (a list) and passes only when it ends with
# exit status STATUS: a crash or another failure is not the one expected.
execute_process(COMMAND ${BENCH} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "corvid-bench ended with ${status}, not ${STATUS}\n${out}${err}")
endif()
