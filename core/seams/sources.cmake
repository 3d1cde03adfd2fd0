list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bsx_seams.cpp
  ${CORVID_SUBDIR}/cx4_seams.cpp
  ${CORVID_SUBDIR}/msu1_seams.cpp
  ${CORVID_SUBDIR}/obc1_seams.cpp
  ${CORVID_SUBDIR}/seta_seams.cpp
)
