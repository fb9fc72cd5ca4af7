# The application bundle, laid out in the build tree so the program runs from there.
set(PALODREM_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Palodrem.app)
set(PALODREM_MACOS_DIR ${PALODREM_BUNDLE_DIR}/Contents/MacOS)
set(PALODREM_RESOURCES_DIR ${PALODREM_BUNDLE_DIR}/Contents/Resources)
file(MAKE_DIRECTORY ${PALODREM_MACOS_DIR} ${PALODREM_RESOURCES_DIR})

# Everything the bundle holds and nothing else (no tests): `cmake --build build --target bundle`.
add_custom_target(bundle)

# The bundle's modes, set once every part of it is built (each part adds itself as a dependency):
# the tools that make its files follow the umask or write private files of their own.
add_custom_target(bundle_modes ALL
  COMMAND ${CMAKE_COMMAND} -DBUNDLE=${PALODREM_BUNDLE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/BundleModes.cmake
  COMMENT "Setting the bundle's modes"
  VERBATIM)
add_dependencies(bundle bundle_modes)

# Puts an executable into Contents/MacOS.
function(palodrem_bundle_executable target)
  add_dependencies(bundle_modes ${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PALODREM_MACOS_DIR})
  # The tests run the bundle's programs too: in a sanitizer build they take the tests' settings.
  if(PALODREM_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/sanitizer_defaults.cpp)
  endif()
endfunction()
