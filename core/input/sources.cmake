list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/controller_ports.cpp
  ${CORVID_SUBDIR}/device_frame.cpp
  ${CORVID_SUBDIR}/device_reports.cpp
  ${CORVID_SUBDIR}/input_bindings.cpp
  ${CORVID_SUBDIR}/input_command_parser.cpp
  ${CORVID_SUBDIR}/input_executor.cpp
  ${CORVID_SUBDIR}/port_assignment.cpp)
