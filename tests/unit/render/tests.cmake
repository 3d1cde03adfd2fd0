corvid_add_unit_test(render_test
  ${CORVID_TEST_SUBDIR}/colour_math_test.cpp
  ${CORVID_TEST_SUBDIR}/drawer_selection_test.cpp
  ${CORVID_TEST_SUBDIR}/tile_cache_test.cpp
  ${CORVID_TEST_SUBDIR}/tile_drawers_test.cpp
  ${CORVID_TEST_SUBDIR}/double_width_drawers_test.cpp
  ${CORVID_TEST_SUBDIR}/hires_drawers_test.cpp
  ${CORVID_TEST_SUBDIR}/level_drawers_test.cpp)
