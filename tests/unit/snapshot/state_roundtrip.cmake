# Runs a ROM for 600 frames saving its state at frame 300, then loads that
# state and runs 300 frames: the last picture, work RAM and sound RAM of the
# two runs must be identical. FIRST_INPUT and SECOND_INPUT (optional) are
# --press values for each run, the second counted from the loaded frame.
# Usage: cmake -DBENCH=corvid-bench -DROM=rom.sfc -DWORK=folder [-DFIRST_INPUT=300:A;..] -P state_roundtrip.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(first_presses)
foreach(p ${FIRST_INPUT})
  list(APPEND first_presses --press ${p})
endforeach()
set(second_presses)
foreach(p ${SECOND_INPUT})
  list(APPEND second_presses --press ${p})
endforeach()
execute_process(COMMAND ${BENCH} ${ROM} --frames 600 ${first_presses} --save-state ${WORK}/state.000@300
                        --png ${WORK}/straight.png --dump wram=${WORK}/straight.wram --dump aram=${WORK}/straight.aram
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run that saves the state failed (${status})")
endif()
execute_process(COMMAND ${BENCH} ${ROM} --frames 300 ${second_presses} --load-state ${WORK}/state.000
                        --png ${WORK}/loaded.png --dump wram=${WORK}/loaded.wram --dump aram=${WORK}/loaded.aram
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run that loads the state failed (${status})")
endif()
foreach(part png wram aram)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/straight.${part} ${WORK}/loaded.${part}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the ${part} after loading the state differs from the straight run (kept in ${WORK})")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
