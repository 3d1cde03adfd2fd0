corvid_add_unit_test(filters_test
  ${CORVID_TEST_SUBDIR}/classic_scalers_test.cpp
  ${CORVID_TEST_SUBDIR}/filter_state_test.cpp
  ${CORVID_TEST_SUBDIR}/sai_scalers_test.cpp
  ${CORVID_TEST_SUBDIR}/xbrz_distance_test.cpp
  ${CORVID_TEST_SUBDIR}/xbrz_kernel_test.cpp
  ${CORVID_TEST_SUBDIR}/xbrz_patterns_test.cpp)
target_link_libraries(filters_test PRIVATE corvid-filters)
# It works out distance table entries itself and compares them exactly.
corvid_exact_float_sources(${CORVID_TEST_SUBDIR}/xbrz_distance_test.cpp)

# Its own process: it watches the distance table come into being.
corvid_add_unit_test(filters_xbrz_first_use_test ${CORVID_TEST_SUBDIR}/xbrz_first_use_test.cpp)
target_link_libraries(filters_xbrz_first_use_test PRIVATE corvid-filters)

corvid_add_unit_test(hq_scalers_test ${CORVID_TEST_SUBDIR}/hq_scalers_test.cpp)
target_link_libraries(hq_scalers_test PRIVATE corvid-filters)

corvid_add_unit_test(ntsc_test ${CORVID_TEST_SUBDIR}/ntsc_test.cpp)
target_link_libraries(ntsc_test PRIVATE corvid-filters)
