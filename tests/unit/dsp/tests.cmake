corvid_add_unit_test(dsp_test
  ${CORVID_TEST_SUBDIR}/dsp1_tables_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp1_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp1_math_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp2_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp3_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp4_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp_state_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp_traffic_test.cpp)
corvid_add_unit_test(dsp_cartridge_test ${CORVID_TEST_SUBDIR}/dsp_bus_test.cpp ${CORVID_TEST_SUBDIR}/dsp_snapshot_test.cpp)
