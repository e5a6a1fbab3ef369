# dsspin-bench.nds: the drawing routines' costs in lines on the DS, shown on
# its lower screen (costs.cpp). Included from the top of the tree, so the
# image lies beside dsspin.nds and the meter's.
add_executable(dsspin-bench ${CMAKE_CURRENT_LIST_DIR}/costs.cpp
  ${PROJECT_SOURCE_DIR}/bench/nds/meter/pass_end.cpp
  ${PROJECT_SOURCE_DIR}/bench/nds/meter/tiny_font.cpp)
target_include_directories(dsspin-bench PRIVATE ${PROJECT_SOURCE_DIR}/bench
  ${PROJECT_SOURCE_DIR}/bench/nds/meter ${PROJECT_SOURCE_DIR}/platform/nds)
target_link_libraries(dsspin-bench PRIVATE demo dsspin_platform)
dsspin_rom(dsspin-bench "Drawing costs in lines")
