list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/frame_end.cpp
  ${CORVID_SUBDIR}/reset.cpp)
