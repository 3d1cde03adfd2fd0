# corvid-bench run as a user runs it, on files in a folder of the test's own.
if(CORVID_ENABLE_BENCH)
  corvid_add_unit_test(bench_cli_test ${CORVID_TEST_SUBDIR}/bench_cli_test.cpp)
  target_compile_definitions(bench_cli_test PRIVATE CORVID_BENCH_PATH="$<TARGET_FILE:corvid-bench>")
  add_dependencies(bench_cli_test corvid-bench)
endif()
# The workloads' frames and samples, pinned.
corvid_add_unit_test(bench_hashes_test ${CORVID_TEST_SUBDIR}/bench_hashes_test.cpp)

# corvid-filter-bench keeps its command line and its report lines.
add_test(NAME filter_bench_reports_speed COMMAND corvid-filter-bench --frames 2 --filter 2xSaI)
set_tests_properties(filter_bench_reports_speed PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "2xSaI +256x224 -> +512x448 +[0-9.]+ fps")
