# The program's own logic runs under Qt's offscreen platform; whatever draws
# runs on a real X server (xvfb-run) with Mesa's software rendering.
if(CORVID_ENABLE_FRONTEND)
  find_program(XVFB_RUN xvfb-run)
  set(CORVID_QT_TEST_LSAN "LSAN_OPTIONS=suppressions=${CORVID_TEST_SUBDIR}/lsan.supp")
  # Mesa's software drivers leave allocations behind and are unloaded before
  # the leak check runs, so their leaks cannot be suppressed by name: the
  # tests that draw through them check memory errors but not leaks.
  set(CORVID_GPU_TEST_LSAN "LSAN_OPTIONS=detect_leaks=0")
  # Under ThreadSanitizer the same place carries its suppressions: reports
  # wholly inside the libraries we do not build.
  if(CORVID_ENABLE_TSAN)
    set(CORVID_QT_TEST_LSAN "TSAN_OPTIONS=suppressions=${CORVID_TEST_SUBDIR}/tsan.supp")
    set(CORVID_GPU_TEST_LSAN "${CORVID_QT_TEST_LSAN}")
  endif()

  function(corvid_add_qt_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE pellucid-app Qt6::Test)
    target_compile_definitions(${name} PRIVATE CORVID_TEST_ROM_DIR="${CORVID_TEST_ROM_DIR}"
                                               CORVID_TEST_DATA_DIR="${CORVID_TEST_SUBDIR}/data")
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    corvid_target_defaults(${name})
    add_dependencies(${name} corvid-test-roms)
  endfunction()

  corvid_add_qt_test(frontend_thread_test ${CORVID_TEST_SUBDIR}/thread_test.cpp)
  add_test(NAME frontend_thread_test COMMAND frontend_thread_test)
  corvid_add_qt_test(frontend_bridge_test ${CORVID_TEST_SUBDIR}/bridge_test.cpp)
  add_test(NAME frontend_bridge_test COMMAND frontend_bridge_test)
  foreach(name binding config dispatch joystick file_associations window_input main_window settings_window
               cheat_dialogs shader_parameters binding_pages achievements_dialogs)
    corvid_add_qt_test(frontend_${name}_test ${CORVID_TEST_SUBDIR}/${name}_test.cpp)
    add_test(NAME frontend_${name}_test COMMAND frontend_${name}_test)
    set_tests_properties(frontend_${name}_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_JOYSTICK_HIDAPI=0;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
  endforeach()
  # The netplay bridge against the real netplay core on 127.0.0.1.
  corvid_add_qt_test(frontend_netplay_bridge_test ${CORVID_TEST_SUBDIR}/netplay_bridge_test.cpp)
  target_include_directories(frontend_netplay_bridge_test PRIVATE ${CORVID_TEST_SUBDIR}/../netplay)
  add_test(NAME frontend_netplay_bridge_test COMMAND frontend_netplay_bridge_test)
  set_tests_properties(frontend_netplay_bridge_test PROPERTIES LABELS unit
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
  # The dialogs on the running program; the netplay one against the netplay
  # core on 127.0.0.1.
  corvid_add_qt_test(frontend_dialogs_test ${CORVID_TEST_SUBDIR}/dialogs_test.cpp)
  target_include_directories(frontend_dialogs_test PRIVATE ${CORVID_TEST_SUBDIR}/../netplay)
  add_test(NAME frontend_dialogs_test COMMAND frontend_dialogs_test)
  set_tests_properties(frontend_dialogs_test PROPERTIES LABELS unit
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
  # The achievements manager against HTTP servers of the tests' own on
  # 127.0.0.1, and the whole road with one of our ROMs.
  foreach(name achievements achievements_service)
    corvid_add_qt_test(frontend_${name}_test ${CORVID_TEST_SUBDIR}/${name}_test.cpp)
    add_test(NAME frontend_${name}_test COMMAND frontend_${name}_test)
    set_tests_properties(frontend_${name}_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;no_proxy=*;${CORVID_QT_TEST_LSAN}")
  endforeach()
  # The stored achievements login.
  corvid_add_qt_test(frontend_api_token_store_test ${CORVID_TEST_SUBDIR}/api_token_store_test.cpp)
  add_test(NAME frontend_api_token_store_test COMMAND frontend_api_token_store_test)
  set_tests_properties(frontend_api_token_store_test PROPERTIES LABELS unit ENVIRONMENT "${CORVID_QT_TEST_LSAN}")
  corvid_add_qt_test(frontend_game_list_test ${CORVID_TEST_SUBDIR}/game_list_test.cpp)
  add_test(NAME frontend_game_list_test COMMAND frontend_game_list_test)
  corvid_add_qt_test(frontend_theme_test ${CORVID_TEST_SUBDIR}/theme_test.cpp)
  add_test(NAME frontend_theme_test COMMAND frontend_theme_test)
  corvid_add_qt_test(frontend_canvas_logic_test ${CORVID_TEST_SUBDIR}/canvas_logic_test.cpp)
  add_test(NAME frontend_canvas_logic_test COMMAND frontend_canvas_logic_test)
  set_tests_properties(frontend_thread_test frontend_bridge_test frontend_game_list_test frontend_theme_test
    frontend_canvas_logic_test PROPERTIES LABELS unit
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${CORVID_QT_TEST_LSAN}")

  # Sound: the drivers play through SDL's dummy output and, for cubeb, a
  # PulseAudio null sink the test starts (skipped, saying why, without one).
  corvid_add_qt_test(frontend_sound_driver_test ${CORVID_TEST_SUBDIR}/sound_driver_test.cpp)
  target_link_libraries(frontend_sound_driver_test PRIVATE SDL3::SDL3)
  add_test(NAME frontend_sound_driver_test COMMAND frontend_sound_driver_test)
  set_tests_properties(frontend_sound_driver_test PROPERTIES LABELS unit
    ENVIRONMENT "SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
  corvid_add_qt_test(frontend_avi_writer_test ${CORVID_TEST_SUBDIR}/avi_writer_test.cpp)
  add_test(NAME frontend_avi_writer_test COMMAND frontend_avi_writer_test)
  set_tests_properties(frontend_avi_writer_test PROPERTIES LABELS unit ENVIRONMENT "${CORVID_QT_TEST_LSAN}")
  corvid_add_qt_test(frontend_sound_output_test ${CORVID_TEST_SUBDIR}/sound_output_test.cpp)
  target_link_libraries(frontend_sound_output_test PRIVATE SDL3::SDL3)
  add_test(NAME frontend_sound_output_test COMMAND frontend_sound_output_test)
  set_tests_properties(frontend_sound_output_test PROPERTIES LABELS unit
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")

  corvid_add_qt_test(frontend_window_test ${CORVID_TEST_SUBDIR}/window_test.cpp)
  add_dependencies(frontend_window_test pellucid)
  target_compile_definitions(frontend_window_test PRIVATE PELLUCID_PATH="$<TARGET_FILE:pellucid>"
                                                          CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_main_window_user_test ${CORVID_TEST_SUBDIR}/main_window_user_test.cpp)
  target_compile_definitions(frontend_main_window_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_settings_user_test ${CORVID_TEST_SUBDIR}/settings_user_test.cpp)
  target_compile_definitions(frontend_settings_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_settings_pages_user_test ${CORVID_TEST_SUBDIR}/settings_pages_user_test.cpp)
  target_compile_definitions(frontend_settings_pages_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_dialogs_user_test ${CORVID_TEST_SUBDIR}/dialogs_user_test.cpp)
  target_compile_definitions(frontend_dialogs_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_menu_dialogs_user_test ${CORVID_TEST_SUBDIR}/menu_dialogs_user_test.cpp)
  target_include_directories(frontend_menu_dialogs_user_test PRIVATE ${CORVID_TEST_SUBDIR}/../netplay)
  target_compile_definitions(frontend_menu_dialogs_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_binding_user_test ${CORVID_TEST_SUBDIR}/binding_user_test.cpp)
  corvid_add_qt_test(frontend_achievements_user_test ${CORVID_TEST_SUBDIR}/achievements_user_test.cpp)
  target_compile_definitions(frontend_achievements_user_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_config_file_user_test ${CORVID_TEST_SUBDIR}/config_file_user_test.cpp)
  add_dependencies(frontend_config_file_user_test pellucid)
  target_compile_definitions(frontend_config_file_user_test PRIVATE PELLUCID_PATH="$<TARGET_FILE:pellucid>"
                                                                   CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  corvid_add_qt_test(frontend_library_page_test ${CORVID_TEST_SUBDIR}/library_page_test.cpp)
  target_compile_definitions(frontend_library_page_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(XVFB_RUN)
    add_test(NAME frontend_library_page_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_library_page_test>)
    set_tests_properties(frontend_library_page_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;${CORVID_QT_TEST_LSAN}")
    add_test(NAME frontend_main_window_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_main_window_user_test>)
    set_tests_properties(frontend_main_window_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;${CORVID_GPU_TEST_LSAN}")
    add_test(NAME frontend_menu_dialogs_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_menu_dialogs_user_test>)
    set_tests_properties(frontend_menu_dialogs_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
    add_test(NAME frontend_achievements_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_achievements_user_test>)
    set_tests_properties(frontend_achievements_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;no_proxy=*;${CORVID_GPU_TEST_LSAN}")
    add_test(NAME frontend_achievements_game_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_achievements_user_test>)
    set_tests_properties(frontend_achievements_game_user_test PROPERTIES LABELS unit
      ENVIRONMENT "CORVID_ACHIEVEMENTS_GAME_RUN=1;QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;no_proxy=*;${CORVID_GPU_TEST_LSAN}")
    # The Vulkan canvas of the device and overlay cases runs under the
    # validation layer.
    add_test(NAME frontend_settings_pages_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_settings_pages_user_test>)
    set_tests_properties(frontend_settings_pages_user_test PROPERTIES LABELS unit
      FAIL_REGULAR_EXPRESSION "Validation Error"
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation;${CORVID_GPU_TEST_LSAN}")
    add_test(NAME frontend_settings_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_settings_user_test>)
    set_tests_properties(frontend_settings_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;${CORVID_GPU_TEST_LSAN}")
    # The Vulkan canvas of the shader parameters case runs under the
    # validation layer.
    add_test(NAME frontend_dialogs_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_dialogs_user_test>)
    set_tests_properties(frontend_dialogs_user_test PROPERTIES LABELS unit
      FAIL_REGULAR_EXPRESSION "Validation Error"
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation;${CORVID_GPU_TEST_LSAN}")
    add_test(NAME frontend_binding_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_binding_user_test>)
    set_tests_properties(frontend_binding_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;SDL_JOYSTICK_HIDAPI=0;SDL_AUDIO_DRIVER=dummy;${CORVID_QT_TEST_LSAN}")
    # The program on damaged and hostile settings files; in the sanitizer
    # build it is the check that their values overflow nothing.
    add_test(NAME frontend_config_file_user_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_config_file_user_test>)
    set_tests_properties(frontend_config_file_user_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;${CORVID_GPU_TEST_LSAN}")
    add_test(NAME frontend_window_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_window_test>)
    set_tests_properties(frontend_window_test PROPERTIES LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;${CORVID_GPU_TEST_LSAN}")
  endif()

  corvid_add_qt_test(frontend_canvas_render_test ${CORVID_TEST_SUBDIR}/canvas_render_test.cpp)
  target_compile_definitions(frontend_canvas_render_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(XVFB_RUN)
    # The Vulkan canvas runs under the validation layer: any error it
    # reports fails the test.
    add_test(NAME frontend_canvas_render_test
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_canvas_render_test>)
    set_tests_properties(frontend_canvas_render_test PROPERTIES LABELS unit
      FAIL_REGULAR_EXPRESSION "Validation Error"
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation;${CORVID_GPU_TEST_LSAN}")
  endif()
  # The program with a software filter chosen, on each canvas; the Vulkan
  # shader chain with our own presets. Both under the validation layer.
  foreach(name filter_window vulkan_chain_render)
    corvid_add_qt_test(frontend_${name}_test ${CORVID_TEST_SUBDIR}/${name}_test.cpp)
    target_compile_definitions(frontend_${name}_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    if(XVFB_RUN)
      add_test(NAME frontend_${name}_test
               COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_${name}_test>)
      set_tests_properties(frontend_${name}_test PROPERTIES LABELS unit
        FAIL_REGULAR_EXPRESSION "Validation Error"
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIO_DRIVER=dummy;VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation;${CORVID_GPU_TEST_LSAN}")
    endif()
  endforeach()

  # The OpenGL shader chain: its files without a context, its drawing on
  # Mesa's software OpenGL.
  corvid_add_qt_test(frontend_gl_shader_logic_test ${CORVID_TEST_SUBDIR}/gl_shader_logic_test.cpp)
  add_test(NAME frontend_gl_shader_logic_test COMMAND frontend_gl_shader_logic_test)
  set_tests_properties(frontend_gl_shader_logic_test PROPERTIES LABELS unit
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${CORVID_QT_TEST_LSAN}")
  foreach(name gl_shader_render canvas_shader)
    corvid_add_qt_test(frontend_${name}_test ${CORVID_TEST_SUBDIR}/${name}_test.cpp)
    target_compile_definitions(frontend_${name}_test PRIVATE CORVID_TEST_OUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    if(XVFB_RUN)
      add_test(NAME frontend_${name}_test
               COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:frontend_${name}_test>)
      set_tests_properties(frontend_${name}_test PROPERTIES LABELS unit
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;${CORVID_GPU_TEST_LSAN}")
    endif()
  endforeach()
endif()
