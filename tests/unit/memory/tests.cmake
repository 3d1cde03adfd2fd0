corvid_add_unit_test(memory_bus_test ${CORVID_TEST_SUBDIR}/bus_test.cpp ${CORVID_TEST_SUBDIR}/memmap_test.cpp)
# Its own program: its allocator refuses the large buffers.
corvid_add_unit_test(memory_init_test ${CORVID_TEST_SUBDIR}/init_memory_test.cpp ${CORVID_TEST_SUBDIR}/allocation_tracker.cpp)
corvid_add_unit_test(memory_cart_test ${CORVID_TEST_SUBDIR}/map_builders_test.cpp
                     ${CORVID_TEST_SUBDIR}/cart_setup_test.cpp ${CORVID_TEST_SUBDIR}/sha256_test.cpp)
corvid_add_unit_test(memory_stream_test ${CORVID_TEST_SUBDIR}/stream_test.cpp)
corvid_add_unit_test(memory_patch_test ${CORVID_TEST_SUBDIR}/cart_filenames_test.cpp
                     ${CORVID_TEST_SUBDIR}/patch_apply_test.cpp ${CORVID_TEST_SUBDIR}/patch_search_test.cpp)

# LZMA streams made by liblzma through Python's lzma module, at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CORVID_LZMA_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/lzma_fixtures)
add_custom_command(OUTPUT ${CORVID_LZMA_FIXTURE_DIR}/stamp
  COMMAND ${Python3_EXECUTABLE} ${CORVID_TEST_SUBDIR}/make_lzma_fixtures.py ${CORVID_LZMA_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CORVID_LZMA_FIXTURE_DIR}/stamp
  DEPENDS ${CORVID_TEST_SUBDIR}/make_lzma_fixtures.py
  COMMENT "Generating LZMA test streams")
add_custom_target(corvid-lzma-fixtures DEPENDS ${CORVID_LZMA_FIXTURE_DIR}/stamp)

corvid_add_unit_test(memory_archive_test ${CORVID_TEST_SUBDIR}/lzma_decoder_test.cpp ${CORVID_TEST_SUBDIR}/jma_test.cpp
                     ${CORVID_TEST_SUBDIR}/lzma_test_encoder.cpp ${CORVID_TEST_SUBDIR}/allocation_tracker.cpp)
target_compile_definitions(memory_archive_test PRIVATE CORVID_LZMA_FIXTURE_DIR="${CORVID_LZMA_FIXTURE_DIR}")
add_dependencies(memory_archive_test corvid-lzma-fixtures)

corvid_add_unit_test(memory_loader_test ${CORVID_TEST_SUBDIR}/rom_file_test.cpp ${CORVID_TEST_SUBDIR}/rom_prepare_test.cpp
                     ${CORVID_TEST_SUBDIR}/multicart_test.cpp ${CORVID_TEST_SUBDIR}/battery_files_test.cpp
                     ${CORVID_TEST_SUBDIR}/user_files_test.cpp)
