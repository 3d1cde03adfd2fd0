corvid_add_unit_test(controls_test
  ${CORVID_TEST_SUBDIR}/bindings_test.cpp
  ${CORVID_TEST_SUBDIR}/command_names_test.cpp
  ${CORVID_TEST_SUBDIR}/controls_snapshot_test.cpp
  ${CORVID_TEST_SUBDIR}/emulator_command_calls.cpp
  ${CORVID_TEST_SUBDIR}/ports_test.cpp)
target_include_directories(controls_test PRIVATE ${CORVID_TEST_SUBDIR})
# The emulator commands are observed where the executor hands them over.
corvid_wrap_calls(controls_test ${CORVID_TEST_SUBDIR}/emulator_command_calls.cpp)

corvid_add_unit_test(controls_rom_test ${CORVID_TEST_SUBDIR}/controls_rom_test.cpp)
