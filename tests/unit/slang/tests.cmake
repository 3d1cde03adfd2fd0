# Slang presets: reading, compiling with glslang and reflecting; no display.
if(TARGET pellucid-slang)
  corvid_add_unit_test(slang_test
    ${CORVID_TEST_SUBDIR}/preset_ini_test.cpp
    ${CORVID_TEST_SUBDIR}/slang_chain_logic_test.cpp
    ${CORVID_TEST_SUBDIR}/slang_glsl_test.cpp
    ${CORVID_TEST_SUBDIR}/slang_preset_test.cpp
    ${CORVID_TEST_SUBDIR}/slang_reflection_test.cpp
    ${CORVID_TEST_SUBDIR}/slang_shader_test.cpp)
  target_link_libraries(slang_test PRIVATE pellucid-slang)
  target_include_directories(slang_test PRIVATE ${CORVID_TEST_SUBDIR})
endif()
