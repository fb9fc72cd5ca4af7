find_package(GTest REQUIRED)
include(GoogleTest)

# palodrem_add_test(name SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest program; each of its tests becomes a ctest entry. Every test program runs with a
# private home (testsupport/private_home.cpp).
function(palodrem_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/sanitizer_defaults.cpp
    $<TARGET_OBJECTS:testsupport_home>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PALODREM_TEST_BUNDLE_DIR="${PALODREM_BUNDLE_DIR}"
    PALODREM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PALODREM_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# palodrem_add_gui_test(name SOURCES a.cpp ... LIBS lib ...)
# A GoogleTest program of real windows: its main starts a virtual display of its own (Xvfb) and
# the toolkit on it, and the tests run on the GUI thread with the helpers of testsupport/wxtest.h.
# No two programs share a display, so they run side by side like the others.
function(palodrem_add_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:testsupport_wx_main>
    ${PROJECT_SOURCE_DIR}/testsupport/sanitizer_defaults.cpp $<TARGET_OBJECTS:testsupport_home>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport_wx testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PALODREM_TEST_BUNDLE_DIR="${PALODREM_BUNDLE_DIR}"
    PALODREM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PALODREM_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
