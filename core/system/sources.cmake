list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/cartridge.cpp
  ${CORVID_SUBDIR}/cartridge_chips.cpp
  ${CORVID_SUBDIR}/frame_end.cpp
  ${CORVID_SUBDIR}/game_fixes.cpp
  ${CORVID_SUBDIR}/reset.cpp)
