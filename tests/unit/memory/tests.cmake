corvid_add_unit_test(memory_bus_test ${CORVID_TEST_SUBDIR}/bus_test.cpp ${CORVID_TEST_SUBDIR}/memmap_test.cpp)
corvid_add_unit_test(memory_cart_test ${CORVID_TEST_SUBDIR}/map_builders_test.cpp
                     ${CORVID_TEST_SUBDIR}/cart_setup_test.cpp ${CORVID_TEST_SUBDIR}/sha256_test.cpp)
