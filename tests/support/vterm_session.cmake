# A program in a pseudo-terminal read through libvterm: the end-to-end tests,
# the display's tests and the benchmarks that run the real binary. Included
# by the tests and the benchmarks, whichever are built; defined once.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET GLOBAL vterm)
add_library(vterm_session STATIC ${CMAKE_CURRENT_LIST_DIR}/vterm_session.cpp)
target_link_libraries(vterm_session PUBLIC PkgConfig::VTERM util)
target_include_directories(vterm_session PUBLIC ${PROJECT_SOURCE_DIR})
