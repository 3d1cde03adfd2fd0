corvid_add_unit_test(ppu_test
  ${CORVID_TEST_SUBDIR}/colour_tables_test.cpp
  ${CORVID_TEST_SUBDIR}/cpu_io_test.cpp
  ${CORVID_TEST_SUBDIR}/crosshair_test.cpp
  ${CORVID_TEST_SUBDIR}/osd_test.cpp
  ${CORVID_TEST_SUBDIR}/ppu_read_test.cpp
  ${CORVID_TEST_SUBDIR}/ppu_reset_test.cpp
  ${CORVID_TEST_SUBDIR}/ppu_write_test.cpp
  ${CORVID_TEST_SUBDIR}/registers_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/screen_refresh_test.cpp)
target_include_directories(ppu_test PRIVATE ${CORVID_TEST_SUBDIR})

corvid_add_unit_test(ppu_compose_test
  ${CORVID_TEST_SUBDIR}/backdrop_test.cpp
  ${CORVID_TEST_SUBDIR}/bg_layers_test.cpp
  ${CORVID_TEST_SUBDIR}/clip_windows_test.cpp
  ${CORVID_TEST_SUBDIR}/compose_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/compose_test.cpp
  ${CORVID_TEST_SUBDIR}/sprite_lines_test.cpp
  ${CORVID_TEST_SUBDIR}/sprite_pass_test.cpp)
target_include_directories(ppu_compose_test PRIVATE ${CORVID_TEST_SUBDIR})
