corvid_add_unit_test(movie_test
  ${CORVID_TEST_SUBDIR}/movie_engine_test.cpp
  ${CORVID_TEST_SUBDIR}/movie_rom_test.cpp)
target_include_directories(movie_test PRIVATE ${CORVID_TEST_SUBDIR})

corvid_add_unit_test(emulator_commands_test
  ${CORVID_TEST_SUBDIR}/command_doubles.cpp
  ${CORVID_TEST_SUBDIR}/emulator_commands_test.cpp)
target_include_directories(emulator_commands_test PRIVATE ${CORVID_TEST_SUBDIR})
# What the commands show and ask of the sound and netplay hooks.
corvid_wrap_calls(emulator_commands_test ${CORVID_TEST_SUBDIR}/command_doubles.cpp)

if(CORVID_ENABLE_BENCH)
  # corvid-bench records --press input into a movie and plays it back.
  foreach(input "demo|demo|20:A\\;60:" "input_trail|movie_input_trail|1:A\\;30:Ur\\;31:\\;90:SB\\;150:|1")
    string(REPLACE "|" ";" parts "${input}")
    list(GET parts 0 name)
    list(GET parts 1 rom)
    list(GET parts 2 presses)
    set(changes 0)
    list(LENGTH parts count)
    if(count GREATER 3)
      list(GET parts 3 changes)
    endif()
    add_test(NAME movie_bench_${name}
             COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:corvid-bench> -DROM=${CORVID_TEST_ROM_DIR}/${rom}.sfc
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/movie_bench/${name} "-DINPUT=${presses}" -DCHANGES=${changes}
                     -P ${CORVID_TEST_SUBDIR}/movie_bench.cmake)
    set_tests_properties(movie_bench_${name} PROPERTIES LABELS movie)
  endforeach()

  # Options that cannot go together and a frame-0 press a movie cannot carry
  # are refused (2); a movie that is not there fails the run (1).
  foreach(bad "2;--record-movie;a.qlr;--play-movie;b.qlr" "2;--play-movie;b.qlr;--press;5:A"
              "2;--record-movie;a.qlr;--press;0:A" "1;--play-movie;${CMAKE_CURRENT_BINARY_DIR}/no-such.qlr")
    list(POP_FRONT bad status)
    string(MAKE_C_IDENTIFIER "${bad}" id)
    string(SUBSTRING "${id}" 0 40 id)
    corvid_add_bench_failure(bench_rejects_movie_${id} ${status} ${CORVID_TEST_ROM_DIR}/demo.sfc --frames 5 ${bad})
    set_tests_properties(bench_rejects_movie_${id} PROPERTIES LABELS movie
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endif()
