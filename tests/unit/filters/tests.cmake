corvid_add_unit_test(filters_test
  ${CORVID_TEST_SUBDIR}/classic_scalers_test.cpp
  ${CORVID_TEST_SUBDIR}/filter_state_test.cpp
  ${CORVID_TEST_SUBDIR}/sai_scalers_test.cpp)
target_link_libraries(filters_test PRIVATE corvid-filters)
