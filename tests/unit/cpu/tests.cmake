corvid_add_unit_test(cpu_instruction_test
  ${CORVID_TEST_SUBDIR}/opcode_table_test.cpp
  ${CORVID_TEST_SUBDIR}/stack_test.cpp
  ${CORVID_TEST_SUBDIR}/control_test.cpp
  ${CORVID_TEST_SUBDIR}/rmw_test.cpp
  ${CORVID_TEST_SUBDIR}/addressing_test.cpp
  ${CORVID_TEST_SUBDIR}/arithmetic_test.cpp
  ${CORVID_TEST_SUBDIR}/instruction_rom_test.cpp
  ${CORVID_TEST_SUBDIR}/second_context_test.cpp)

corvid_add_unit_test(cpu_loop_test
  ${CORVID_TEST_SUBDIR}/neighbour_calls.cpp
  ${CORVID_TEST_SUBDIR}/scheduler_test.cpp
  ${CORVID_TEST_SUBDIR}/frame_loop_test.cpp
  ${CORVID_TEST_SUBDIR}/reset_test.cpp)

corvid_add_unit_test(cpu_interrupt_rom_test ${CORVID_TEST_SUBDIR}/interrupt_rom_test.cpp)

# The neighbour calls the CPU tests record (mangled names, as in
# neighbour_calls.cpp).
set(CORVID_CPU_WRAPPED_CALLS
  _Z19CrvEndScreenRefreshv _Z21CrvStartScreenRefreshv _Z19CrvSyncAPUAtLineEndv _Z18CrvAutoReadJoypadsv
  _Z11CrvResetPPUv _Z15CrvSoftResetPPUv _Z19CrvClearDMAChannelsv _Z13CrvPowerOnAPUv _Z15CrvWarmResetAPUv
  _Z17CrvRunSuperFXLinev _Z17CrvStartHDMAFramev _Z9CrvRunSA1v _Z11CrvResetBSXv _Z11CrvInitMSU1v
  _Z12CrvResetMSU1v _Z11CrvResetDSPv _Z15CrvResetSuperFXv _Z16CrvResetSA1Statev _Z12CrvResetSDD1v
  _Z15CrvResetSPC7110v _Z10CrvResetC4v _Z12CrvResetOBC1v _Z12CrvResetSRTCv _Z18CrvBindCheatMemoryv
  _Z21CrvLatchLineRegistersh _Z23CrvSetAPUReferenceCyclei _Z20CrvMovieAdvanceFrameb _Z14CrvRunHDMALineh
  _Z15CrvAutoSaveOopsb _Z20CrvUpdateIRQPositionb)
foreach(sym ${CORVID_CPU_WRAPPED_CALLS})
  target_link_options(cpu_loop_test PRIVATE -Wl,--wrap=${sym})
endforeach()
