corvid_add_unit_test(netplay_test
  ${CORVID_TEST_SUBDIR}/netplay_message_test.cpp
  ${CORVID_TEST_SUBDIR}/netplay_client_test.cpp
  ${CORVID_TEST_SUBDIR}/netplay_server_test.cpp)
target_include_directories(netplay_test PRIVATE ${CORVID_TEST_SUBDIR})
# The snapshot loader is observed where the client hands a state over.
corvid_wrap_calls(netplay_test ${CORVID_TEST_SUBDIR}/netplay_client_test.cpp)

# Two emulators in lock step (one forked).
add_executable(netplay_lockstep_test ${CORVID_TEST_SUBDIR}/netplay_lockstep_test.cpp)
target_link_libraries(netplay_lockstep_test PRIVATE corvid-test-support GTest::gtest GTest::gtest_main)
target_compile_definitions(netplay_lockstep_test PRIVATE CORVID_TEST_ROM_DIR="${CORVID_TEST_ROM_DIR}")
target_include_directories(netplay_lockstep_test PRIVATE ${CORVID_TEST_SUBDIR})
corvid_target_defaults(netplay_lockstep_test)
add_dependencies(netplay_lockstep_test corvid-test-roms)
gtest_discover_tests(netplay_lockstep_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
