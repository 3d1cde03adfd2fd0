list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bus.cpp
  ${CORVID_SUBDIR}/cart_filenames.cpp
  ${CORVID_SUBDIR}/cart_info.cpp
  ${CORVID_SUBDIR}/cart_setup.cpp
  ${CORVID_SUBDIR}/cart_tables.cpp
  ${CORVID_SUBDIR}/map_hirom.cpp
  ${CORVID_SUBDIR}/map_lorom.cpp
  ${CORVID_SUBDIR}/map_rom_ranges.cpp
  ${CORVID_SUBDIR}/memmap.cpp
  ${CORVID_SUBDIR}/patch.cpp
  ${CORVID_SUBDIR}/patch_bps.cpp
  ${CORVID_SUBDIR}/patch_ips.cpp
  ${CORVID_SUBDIR}/patch_ups.cpp
  ${CORVID_SUBDIR}/sha256.cpp
  ${CORVID_SUBDIR}/stream.cpp)
