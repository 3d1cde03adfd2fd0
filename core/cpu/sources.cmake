list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/cpu_globals.cpp
  ${CORVID_SUBDIR}/cpu_status.cpp
  ${CORVID_SUBDIR}/cpu_tables.cpp)
