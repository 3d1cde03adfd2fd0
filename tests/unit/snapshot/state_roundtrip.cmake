# Runs a ROM for 600 frames saving its state at frame 300, then loads that
# state and runs 300 frames: the last picture, work RAM and sound RAM of the
# two runs must be identical.
# Usage: cmake -DBENCH=corvid-bench -DROM=rom.sfc -DWORK=folder -P state_roundtrip.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BENCH} ${ROM} --frames 600 --save-state ${WORK}/state.000@300
                        --png ${WORK}/straight.png --dump wram=${WORK}/straight.wram --dump aram=${WORK}/straight.aram
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run that saves the state failed (${status})")
endif()
execute_process(COMMAND ${BENCH} ${ROM} --frames 300 --load-state ${WORK}/state.000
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
