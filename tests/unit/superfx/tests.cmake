corvid_add_unit_test(superfx_test
  ${CORVID_TEST_SUBDIR}/superfx_test.cpp
  ${CORVID_TEST_SUBDIR}/superfx_ops_test.cpp
  ${CORVID_TEST_SUBDIR}/superfx_plot_test.cpp
  ${CORVID_TEST_SUBDIR}/superfx_snapshot_test.cpp)

corvid_add_unit_test(superfx_rom_test ${CORVID_TEST_SUBDIR}/superfx_rom_test.cpp)
