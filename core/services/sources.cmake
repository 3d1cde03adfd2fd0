list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bml.cpp
  ${CORVID_SUBDIR}/cheat_files.cpp
  ${CORVID_SUBDIR}/cheat_search.cpp
  ${CORVID_SUBDIR}/cheats.cpp
  ${CORVID_SUBDIR}/controls_snapshot.cpp
  ${CORVID_SUBDIR}/emulator_commands.cpp
  ${CORVID_SUBDIR}/movie.cpp
  ${CORVID_SUBDIR}/movie_format.cpp
  ${CORVID_SUBDIR}/png_file.cpp
  ${CORVID_SUBDIR}/rewind.cpp
  ${CORVID_SUBDIR}/screenshot.cpp
  ${CORVID_SUBDIR}/snapshot.cpp
  ${CORVID_SUBDIR}/snapshot_files.cpp
  ${CORVID_SUBDIR}/snapshot_format.cpp
  ${CORVID_SUBDIR}/snapshot_tables.cpp
  ${CORVID_SUBDIR}/snapshot_thumbnail.cpp)
