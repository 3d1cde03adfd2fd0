corvid_add_unit_test(mode7_test
  ${CORVID_TEST_SUBDIR}/mode7_layout_test.cpp
  ${CORVID_TEST_SUBDIR}/mode7_mosaic_test.cpp
  ${CORVID_TEST_SUBDIR}/mode7_plane_test.cpp)
target_include_directories(mode7_test PRIVATE ${CORVID_TEST_SUBDIR})

corvid_add_unit_test(mode7_rom_test ${CORVID_TEST_SUBDIR}/mode7_rom_test.cpp)
