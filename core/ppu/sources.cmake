list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/backdrop.cpp
  ${CORVID_SUBDIR}/bg_layers.cpp
  ${CORVID_SUBDIR}/clip_windows.cpp
  ${CORVID_SUBDIR}/colour_tables.cpp
  ${CORVID_SUBDIR}/frame_view.cpp
  ${CORVID_SUBDIR}/ppu_registers_read.cpp
  ${CORVID_SUBDIR}/ppu_registers_write.cpp
  ${CORVID_SUBDIR}/ppu_reset.cpp
  ${CORVID_SUBDIR}/screen_compose.cpp
  ${CORVID_SUBDIR}/screen_refresh.cpp
  ${CORVID_SUBDIR}/sprites.cpp
  ${CORVID_SUBDIR}/tile_cache.cpp)
