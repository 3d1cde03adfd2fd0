corvid_add_unit_test(harness_test ${CORVID_TEST_SUBDIR}/harness_test.cpp)

# corvid-bench keeps its command line and its closing line stable.
add_test(NAME bench_reports_speed
         COMMAND corvid-bench ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 3 --no-sound)
set_tests_properties(bench_reports_speed PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "3 frames in [0-9.]+ s: [0-9.]+ fps, [0-9.]+x real time")
corvid_add_bench_failure(bench_rejects_bad_options 2 ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 0)
set_tests_properties(bench_rejects_bad_options PROPERTIES LABELS unit)
add_test(NAME bench_press_holds_joypad_buttons
  COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:corvid-bench> -DROM=${CORVID_TEST_ROM_DIR}/controls_joypads.sfc
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/bench_press_wram.bin -P ${CORVID_TEST_SUBDIR}/bench_press_check.cmake)
set_tests_properties(bench_press_holds_joypad_buttons PROPERTIES LABELS unit)
corvid_add_bench_failure(bench_rejects_bad_press 2 ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 1 --press 5:Q)
set_tests_properties(bench_rejects_bad_press PROPERTIES LABELS unit)
