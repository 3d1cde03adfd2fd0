corvid_add_unit_test(apu_spc700_test
  ${CORVID_TEST_SUBDIR}/spc700_timing_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_ops_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_io_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_state_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_ipl_test.cpp)
