corvid_add_unit_test(memory_bus_test ${CORVID_TEST_SUBDIR}/bus_test.cpp ${CORVID_TEST_SUBDIR}/memmap_test.cpp)
corvid_add_unit_test(memory_cart_test ${CORVID_TEST_SUBDIR}/map_builders_test.cpp
                     ${CORVID_TEST_SUBDIR}/cart_setup_test.cpp ${CORVID_TEST_SUBDIR}/sha256_test.cpp)
corvid_add_unit_test(memory_stream_test ${CORVID_TEST_SUBDIR}/stream_test.cpp)
corvid_add_unit_test(memory_patch_test ${CORVID_TEST_SUBDIR}/cart_filenames_test.cpp
                     ${CORVID_TEST_SUBDIR}/patch_apply_test.cpp ${CORVID_TEST_SUBDIR}/patch_search_test.cpp)
