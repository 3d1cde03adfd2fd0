list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/sa1_bus.cpp
  ${CORVID_SUBDIR}/sa1_cpu.cpp
  ${CORVID_SUBDIR}/sa1_dma.cpp
  ${CORVID_SUBDIR}/sa1_registers.cpp
  ${CORVID_SUBDIR}/sa1_state.cpp)
