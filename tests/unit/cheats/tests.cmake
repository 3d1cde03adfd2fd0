corvid_add_unit_test(cheats_test
  ${CORVID_TEST_SUBDIR}/bml_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_codes_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_engine_test.cpp
  ${CORVID_TEST_SUBDIR}/cheat_files_test.cpp)
target_include_directories(cheats_test PRIVATE ${CORVID_TEST_SUBDIR})
