corvid_add_unit_test(system_demo_test ${CORVID_TEST_SUBDIR}/demo_test.cpp)
