corvid_add_unit_test(harness_test ${CORVID_TEST_SUBDIR}/harness_test.cpp)

# corvid-bench keeps its command line and its closing line stable.
add_test(NAME bench_reports_speed
         COMMAND corvid-bench ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 3 --no-sound)
set_tests_properties(bench_reports_speed PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "3 frames in [0-9.]+ s: [0-9.]+ fps, [0-9.]+x real time")
add_test(NAME bench_rejects_bad_options COMMAND corvid-bench ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 0)
set_tests_properties(bench_rejects_bad_options PROPERTIES LABELS unit WILL_FAIL TRUE)
