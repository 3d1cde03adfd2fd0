# Records a run of corvid-bench with --press input into a movie, then plays
# the movie with no input of its own: the last picture and work RAM must be
# those of the recording. With CHANGES set, a run of the same length with
# no input must end differently (the input mattered).
# Usage: cmake -DBENCH=corvid-bench -DROM=rom.sfc -DWORK=folder -DINPUT=30:A;.. [-DCHANGES=1] -P movie_bench.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(presses)
foreach(p ${INPUT})
  list(APPEND presses --press ${p})
endforeach()
function(run name)
  execute_process(COMMAND ${BENCH} ${ROM} --frames 240 --no-sound ${ARGN} --png ${WORK}/${name}.png
                          --dump wram=${WORK}/${name}.wram
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${name} run failed (${status}): ${err}")
  endif()
endfunction()
run(recorded ${presses} --record-movie ${WORK}/run.qlr)
run(played --play-movie ${WORK}/run.qlr)
foreach(part png wram)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/recorded.${part} ${WORK}/played.${part}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the ${part} of the played movie differs from the recording (kept in ${WORK})")
  endif()
endforeach()
if(CHANGES)
  run(idle)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/recorded.wram ${WORK}/idle.wram
                  RESULT_VARIABLE differ)
  if(differ EQUAL 0)
    message(FATAL_ERROR "the recorded input changed nothing (kept in ${WORK})")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
