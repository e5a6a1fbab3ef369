# dsspin-meter.nds: the demo's own objects, with the loop's wait after each
# pass wrapped by the meter (hook.cpp), so the demo's code is unchanged and
# dsspin.nds is built as before. Included from the top of the tree, so the
# image lies beside dsspin.nds.
set(_meter_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(dsspin-meter ${PROJECT_SOURCE_DIR}/source/main.cpp ${_meter_dir}/hook.cpp
  ${_meter_dir}/pass_meter.cpp ${_meter_dir}/tiny_font.cpp)
target_include_directories(dsspin-meter PRIVATE ${_meter_dir} ${PROJECT_SOURCE_DIR}/platform/nds)
target_link_libraries(dsspin-meter PRIVATE demo dsspin_platform)
target_link_options(dsspin-meter PRIVATE -Wl,--wrap=swiWaitForVBlank)
dsspin_rom(dsspin-meter "The demo with a pass meter")
