corvid_add_unit_test(cpu_instruction_test
  ${CORVID_TEST_SUBDIR}/opcode_table_test.cpp)
