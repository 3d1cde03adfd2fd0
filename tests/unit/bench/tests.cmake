# corvid-bench run as a user runs it, on files in a folder of the test's own.
if(CORVID_ENABLE_BENCH)
  corvid_add_unit_test(bench_cli_test ${CORVID_TEST_SUBDIR}/bench_cli_test.cpp)
  target_compile_definitions(bench_cli_test PRIVATE CORVID_BENCH_PATH="$<TARGET_FILE:corvid-bench>")
  add_dependencies(bench_cli_test corvid-bench)
endif()
# The workloads' frames and samples, pinned.
corvid_add_unit_test(bench_hashes_test ${CORVID_TEST_SUBDIR}/bench_hashes_test.cpp)
