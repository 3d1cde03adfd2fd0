corvid_add_unit_test(netplay_test
  ${CORVID_TEST_SUBDIR}/netplay_message_test.cpp
  ${CORVID_TEST_SUBDIR}/netplay_client_test.cpp
  ${CORVID_TEST_SUBDIR}/netplay_server_test.cpp)
target_include_directories(netplay_test PRIVATE ${CORVID_TEST_SUBDIR})
# The snapshot loader is observed where the client hands a state over.
corvid_wrap_calls(netplay_test ${CORVID_TEST_SUBDIR}/netplay_client_test.cpp)
