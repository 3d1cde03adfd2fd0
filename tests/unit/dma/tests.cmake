corvid_add_unit_test(dma_test ${CORVID_TEST_SUBDIR}/dma_test.cpp ${CORVID_TEST_SUBDIR}/dma_sources_test.cpp ${CORVID_TEST_SUBDIR}/dma_fast_path_test.cpp
                     ${CORVID_TEST_SUBDIR}/dma_integration_test.cpp
                     ${CORVID_TEST_SUBDIR}/hdma_test.cpp)
