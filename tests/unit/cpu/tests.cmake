corvid_add_unit_test(cpu_instruction_test
  ${CORVID_TEST_SUBDIR}/opcode_table_test.cpp
  ${CORVID_TEST_SUBDIR}/stack_test.cpp
  ${CORVID_TEST_SUBDIR}/control_test.cpp
  ${CORVID_TEST_SUBDIR}/rmw_test.cpp
  ${CORVID_TEST_SUBDIR}/addressing_test.cpp
  ${CORVID_TEST_SUBDIR}/arithmetic_test.cpp
  ${CORVID_TEST_SUBDIR}/instruction_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/stop_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/second_context_test.cpp)
corvid_constant_table_sources(${CORVID_TEST_SUBDIR}/second_context_test.cpp)

corvid_add_unit_test(cpu_loop_test
  ${CORVID_TEST_SUBDIR}/neighbour_calls.cpp
  ${CORVID_TEST_SUBDIR}/scheduler_test.cpp
  ${CORVID_TEST_SUBDIR}/frame_loop_test.cpp
  ${CORVID_TEST_SUBDIR}/reset_test.cpp)

corvid_add_unit_test(cpu_interrupt_rom_test ${CORVID_TEST_SUBDIR}/interrupt_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/io_cases_rom_test.cpp)

# The neighbour calls the CPU tests record, wrapped at link time.
corvid_wrap_calls(cpu_loop_test ${CORVID_TEST_SUBDIR}/neighbour_calls.cpp)
