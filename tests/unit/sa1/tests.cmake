corvid_add_unit_test(sa1_test
  ${CORVID_TEST_SUBDIR}/registers_test.cpp
  ${CORVID_TEST_SUBDIR}/bus_test.cpp
  ${CORVID_TEST_SUBDIR}/cpu_test.cpp
  ${CORVID_TEST_SUBDIR}/dma_test.cpp
  ${CORVID_TEST_SUBDIR}/state_test.cpp
  ${CORVID_TEST_SUBDIR}/run_ahead_test.cpp)
corvid_add_unit_test(sa1_rom_test ${CORVID_TEST_SUBDIR}/sa1_rom_test.cpp)
target_include_directories(sa1_test PRIVATE ${CORVID_TEST_SUBDIR})
