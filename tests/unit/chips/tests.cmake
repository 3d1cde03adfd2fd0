corvid_add_unit_test(chips_decompress_test ${CORVID_TEST_SUBDIR}/sdd1_test.cpp ${CORVID_TEST_SUBDIR}/sdd1_encoder_test.cpp
                     ${CORVID_TEST_SUBDIR}/spc7110_decompressor_test.cpp ${CORVID_TEST_SUBDIR}/spc7110_encoder_test.cpp)
corvid_add_unit_test(chips_register_test ${CORVID_TEST_SUBDIR}/spc7110_test.cpp ${CORVID_TEST_SUBDIR}/clock_test.cpp
                     ${CORVID_TEST_SUBDIR}/chips_bus_test.cpp ${CORVID_TEST_SUBDIR}/chips_snapshot_test.cpp)
corvid_add_unit_test(chips_test
  ${CORVID_TEST_SUBDIR}/bsx_test.cpp
  ${CORVID_TEST_SUBDIR}/bsx_receiver_test.cpp
  ${CORVID_TEST_SUBDIR}/bsx_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/cx4_test.cpp
  ${CORVID_TEST_SUBDIR}/obc1_test.cpp
  ${CORVID_TEST_SUBDIR}/msu1_test.cpp
  ${CORVID_TEST_SUBDIR}/seta_test.cpp)
