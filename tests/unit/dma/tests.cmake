corvid_add_unit_test(dma_test ${CORVID_TEST_SUBDIR}/dma_test.cpp ${CORVID_TEST_SUBDIR}/dma_sources_test.cpp ${CORVID_TEST_SUBDIR}/dma_fast_path_test.cpp
                     ${CORVID_TEST_SUBDIR}/dma_integration_test.cpp
                     ${CORVID_TEST_SUBDIR}/hdma_test.cpp)

# The ROM test watches the line latch: the scheduler's call of it is wrapped.
corvid_add_unit_test(dma_rom_test ${CORVID_TEST_SUBDIR}/dma_rom_test.cpp)
corvid_wrap_calls(dma_rom_test ${CORVID_TEST_SUBDIR}/dma_rom_test.cpp)
