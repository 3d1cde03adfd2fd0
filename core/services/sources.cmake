list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/bml.cpp
  ${CORVID_SUBDIR}/cheat_files.cpp
  ${CORVID_SUBDIR}/cheat_search.cpp
  ${CORVID_SUBDIR}/cheats.cpp
  ${CORVID_SUBDIR}/controller_ports.cpp
  ${CORVID_SUBDIR}/controls_snapshot.cpp
  ${CORVID_SUBDIR}/input_bindings.cpp
  ${CORVID_SUBDIR}/input_command_parser.cpp
  ${CORVID_SUBDIR}/input_executor.cpp
  ${CORVID_SUBDIR}/png_file.cpp
  ${CORVID_SUBDIR}/rewind.cpp
  ${CORVID_SUBDIR}/screenshot.cpp
  ${CORVID_SUBDIR}/snapshot.cpp
  ${CORVID_SUBDIR}/snapshot_files.cpp
  ${CORVID_SUBDIR}/snapshot_format.cpp
  ${CORVID_SUBDIR}/snapshot_tables.cpp
  ${CORVID_SUBDIR}/snapshot_thumbnail.cpp)
