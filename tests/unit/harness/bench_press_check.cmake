# Runs corvid-bench on the joypad test ROM with two --press requests and
# checks what the ROM read in its last frame: the second request's buttons,
# Up+Left (0x0A00), through the automatic read and serially.
execute_process(
  COMMAND ${BENCH} ${ROM} --frames 10 --no-sound --press 2:AB --press 6:Ul --dump wram=${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "corvid-bench failed: ${status}")
endif()
file(READ ${OUT} auto_word OFFSET 768 LIMIT 2 HEX)
file(READ ${OUT} serial_word OFFSET 778 LIMIT 2 HEX)
if(NOT auto_word STREQUAL "000a" OR NOT serial_word STREQUAL "000a")
  message(FATAL_ERROR "joypad 1 read ${auto_word} / ${serial_word}, expected 000a")
endif()
