corvid_add_unit_test(cheats_test
  ${CORVID_TEST_SUBDIR}/bml_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_codes_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_engine_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_files_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_search_test.cpp
  ${CORVID_TEST_SUBDIR}/screenshot_test.cpp)
find_package(PNG REQUIRED)
target_link_libraries(cheats_test PRIVATE PNG::PNG)
target_include_directories(cheats_test PRIVATE ${CORVID_TEST_SUBDIR})

corvid_add_unit_test(cheats_rom_test ${CORVID_TEST_SUBDIR}/cheats_rom_test.cpp)
target_include_directories(cheats_rom_test PRIVATE ${CORVID_TEST_SUBDIR})
