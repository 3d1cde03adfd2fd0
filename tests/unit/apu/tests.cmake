corvid_add_unit_test(apu_spc700_test
  ${CORVID_TEST_SUBDIR}/spc700_timing_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_ops_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_io_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_state_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_ipl_test.cpp
  ${CORVID_TEST_SUBDIR}/spc700_poll_test.cpp)

corvid_add_unit_test(apu_sdsp_test
  ${CORVID_TEST_SUBDIR}/sdsp_test.cpp
  ${CORVID_TEST_SUBDIR}/sdsp_echo_state_test.cpp
  ${CORVID_TEST_SUBDIR}/sdsp_silent_test.cpp)

corvid_add_unit_test(apu_glue_test
  ${CORVID_TEST_SUBDIR}/apu_test.cpp
  ${CORVID_TEST_SUBDIR}/apu_snapshot_test.cpp
  ${CORVID_TEST_SUBDIR}/apu_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/apu_catchup_test.cpp
  ${CORVID_TEST_SUBDIR}/apu_line_end_test.cpp
  ${CORVID_TEST_SUBDIR}/dsp_ram_order_test.cpp
  ${CORVID_TEST_SUBDIR}/spc_file_test.cpp)
