list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/cpu_globals.cpp
  ${CORVID_SUBDIR}/cpu_reset.cpp
  ${CORVID_SUBDIR}/cpu_io_registers.cpp
  ${CORVID_SUBDIR}/cpu_status.cpp
  ${CORVID_SUBDIR}/cpu_tables.cpp
  ${CORVID_SUBDIR}/dma.cpp
  ${CORVID_SUBDIR}/dma_sources.cpp
  ${CORVID_SUBDIR}/frame_loop.cpp
  ${CORVID_SUBDIR}/hdma.cpp
  ${CORVID_SUBDIR}/interrupts.cpp
  ${CORVID_SUBDIR}/scheduler.cpp)
