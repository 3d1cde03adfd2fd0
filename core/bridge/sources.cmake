list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/core_settings.cpp
  ${CORVID_SUBDIR}/hooks.cpp
  ${CORVID_SUBDIR}/numbered_names.cpp)
