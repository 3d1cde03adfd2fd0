list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/chip_dispatch.cpp
  ${CORVID_SUBDIR}/msu1_files.cpp)
