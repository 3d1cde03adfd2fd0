list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/chip_dispatch.cpp
  ${CORVID_SUBDIR}/dsp1.cpp
  ${CORVID_SUBDIR}/dsp1_tables.cpp
  ${CORVID_SUBDIR}/dsp2.cpp
  ${CORVID_SUBDIR}/dsp3.cpp
  ${CORVID_SUBDIR}/dsp4.cpp
  ${CORVID_SUBDIR}/dsp_state.cpp
  ${CORVID_SUBDIR}/msu1_files.cpp
  ${CORVID_SUBDIR}/superfx.cpp
  ${CORVID_SUBDIR}/superfx_ops.cpp
  ${CORVID_SUBDIR}/superfx_plot.cpp
  ${CORVID_SUBDIR}/superfx_snapshot.cpp)
