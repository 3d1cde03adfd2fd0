list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bridge_seams.cpp
  ${CORVID_SUBDIR}/chips_seams.cpp
  ${CORVID_SUBDIR}/netplay_seams.cpp
  ${CORVID_SUBDIR}/sa1_seams.cpp
  ${CORVID_SUBDIR}/services_seams.cpp)
