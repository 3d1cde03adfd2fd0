list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/double_width_drawers.cpp
  ${CORVID_SUBDIR}/double_width_interlace_drawers.cpp
  ${CORVID_SUBDIR}/drawer_selection.cpp
  ${CORVID_SUBDIR}/hires_drawers.cpp
  ${CORVID_SUBDIR}/hires_interlace_drawers.cpp
  ${CORVID_SUBDIR}/hires_writers.cpp
  ${CORVID_SUBDIR}/level_drawers.cpp
  ${CORVID_SUBDIR}/mode7_drawers.cpp
  ${CORVID_SUBDIR}/mode7_tables.cpp
  ${CORVID_SUBDIR}/normal_drawers.cpp
  ${CORVID_SUBDIR}/tile_drawer_tables.cpp)
