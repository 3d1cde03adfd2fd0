list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/crosshair_tables.cpp
  ${CORVID_SUBDIR}/crosshairs.cpp
  ${CORVID_SUBDIR}/osd_font_tables.cpp
  ${CORVID_SUBDIR}/osd_text.cpp)
