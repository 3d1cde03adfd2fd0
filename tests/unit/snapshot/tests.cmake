corvid_add_unit_test(snapshot_test
  ${CORVID_TEST_SUBDIR}/snapshot_format_test.cpp
  ${CORVID_TEST_SUBDIR}/snapshot_load_test.cpp
  ${CORVID_TEST_SUBDIR}/snapshot_files_test.cpp
  ${CORVID_TEST_SUBDIR}/rewind_test.cpp)

if(CORVID_ENABLE_BENCH)
  # Save at frame 300 of 600, load in a second run of 300: the same end. The
  # ROMs whose picture and memory move every frame run by default, the rest
  # under the slow label.
  set(CORVID_ROUNDTRIP_DEFAULT demo dma_hdma bench_scene smoke_hirom apu_sound sa1_coprocessor)
  foreach(rom ${CORVID_TEST_ROMS})
    get_filename_component(name ${rom} NAME_WE)
    add_test(NAME state_roundtrip_${name}
             COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:corvid-bench> -DROM=${rom}
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_roundtrip/${name}
                     -P ${CORVID_TEST_SUBDIR}/state_roundtrip.cmake)
    if(name IN_LIST CORVID_ROUNDTRIP_DEFAULT)
      set_tests_properties(state_roundtrip_${name} PROPERTIES LABELS "snapshot")
    else()
      set_tests_properties(state_roundtrip_${name} PROPERTIES LABELS "snapshot;slow")
    endif()
  endforeach()

  # Buttons held across the save come back with the state (the second run
  # presses nothing); a change after it, given at the same frame of both
  # runs, reads the same.
  foreach(input "held_buttons|290:AB|" "changed_buttons|290:AB\\;350:Ul|50:Ul")
    string(REPLACE "|" ";" parts "${input}")
    list(GET parts 0 name)
    list(GET parts 1 first)
    list(GET parts 2 second)
    add_test(NAME state_roundtrip_${name}
             COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:corvid-bench>
                     -DROM=${CORVID_TEST_ROM_DIR}/controls_joypads.sfc
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_roundtrip/${name} "-DFIRST_INPUT=${first}"
                     "-DSECOND_INPUT=${second}" -P ${CORVID_TEST_SUBDIR}/state_roundtrip.cmake)
    set_tests_properties(state_roundtrip_${name} PROPERTIES LABELS snapshot)
  endforeach()

  # Malformed state options are refused before anything runs.
  foreach(bad "state" "state@" "state@x" "@10" "state@700")
    string(MAKE_C_IDENTIFIER "${bad}" id)
    corvid_add_bench_failure(bench_rejects_save_state_${id} 2 ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 600
                             --save-state ${bad})
    set_tests_properties(bench_rejects_save_state_${id} PROPERTIES LABELS snapshot)
  endforeach()
  corvid_add_bench_failure(bench_rejects_missing_state 1 ${CORVID_TEST_ROM_DIR}/demo.sfc --load-state
                           ${CMAKE_CURRENT_BINARY_DIR}/no-such.state)
  set_tests_properties(bench_rejects_missing_state PROPERTIES LABELS snapshot)
endif()
