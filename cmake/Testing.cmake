find_package(GTest REQUIRED)
include(GoogleTest)

# Under the sanitizers an impossible allocation must fail as it does in a plain build,
# and races inside uninstrumented system libraries are not ours.
if(PALODREM_SANITIZE MATCHES "thread")
  set(PALODREM_TEST_ENVIRONMENT
    "TSAN_OPTIONS=allocator_may_return_null=1 suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
else()
  set(PALODREM_TEST_ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1")
endif()

# palodrem_add_test(name SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest program; each of its tests becomes a ctest entry.
function(palodrem_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PALODREM_TEST_BUNDLE_DIR="${PALODREM_BUNDLE_DIR}"
    PALODREM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PALODREM_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "${PALODREM_TEST_ENVIRONMENT}")
endfunction()
