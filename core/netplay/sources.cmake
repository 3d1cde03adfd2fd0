list(APPEND CORVID_CORE_SOURCES
  ${CORVID_SUBDIR}/netplay_client.cpp
  ${CORVID_SUBDIR}/netplay_common.cpp
  ${CORVID_SUBDIR}/netplay_message.cpp
  ${CORVID_SUBDIR}/netplay_server.cpp
  ${CORVID_SUBDIR}/netplay_socket.cpp)
