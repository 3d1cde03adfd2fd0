list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/apu_clock.cpp
  ${CORVID_SUBDIR}/apu_globals.cpp
  ${CORVID_SUBDIR}/apu_lifecycle.cpp
  ${CORVID_SUBDIR}/apu_output.cpp
  ${CORVID_SUBDIR}/apu_snapshot.cpp
  ${CORVID_SUBDIR}/ipl_rom.cpp
  ${CORVID_SUBDIR}/sdsp_read_watch.cpp
  ${CORVID_SUBDIR}/sdsp_registers.cpp
  ${CORVID_SUBDIR}/sdsp_run.cpp
  ${CORVID_SUBDIR}/sdsp_state.cpp
  ${CORVID_SUBDIR}/sdsp_tables.cpp
  ${CORVID_SUBDIR}/sdsp_voice.cpp
  ${CORVID_SUBDIR}/spc700.cpp
  ${CORVID_SUBDIR}/spc700_state.cpp
  ${CORVID_SUBDIR}/spc700_tables.cpp
  ${CORVID_SUBDIR}/spc_dump.cpp)
# The resampler must be bit-exact.
list(APPEND CORVID_CORE_EXACT_FLOAT_SOURCES
  ${CORVID_SUBDIR}/apu_output.cpp)
