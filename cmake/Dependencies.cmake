# Libraries used by more than one layer, found once.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# wxWidgets has no .pc file on Debian; wrap its variables into one target.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
add_library(palodrem_wx INTERFACE)
target_include_directories(palodrem_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_options(palodrem_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_compile_definitions(palodrem_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_link_libraries(palodrem_wx INTERFACE ${wxWidgets_LIBRARIES})
add_library(Palodrem::wx ALIAS palodrem_wx)
