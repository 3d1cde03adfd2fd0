list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/cartridge.cpp
  ${CORVID_SUBDIR}/cheats.cpp
  ${CORVID_SUBDIR}/machine.cpp
  ${CORVID_SUBDIR}/netplay.cpp
  ${CORVID_SUBDIR}/states.cpp
  ${CORVID_SUBDIR}/video.cpp)
