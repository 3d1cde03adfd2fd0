list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bsx_seams.cpp
  ${CORVID_SUBDIR}/netplay_seams.cpp
)
