# dsspin-meter.nds: the demo's own objects, with the loop's wait after each
# pass wrapped by the meter (hook.cpp), so the demo's code is unchanged and
# dsspin.nds is built as before. Included from the top of the tree, so the
# image lies beside dsspin.nds.
set(_meter_dir ${CMAKE_CURRENT_LIST_DIR})

# dsspin_meter_image(TARGET DESCRIPTION [SOURCE...]): the demo with the
# meter and SOURCEs, as TARGET.nds in the current binary directory.
function(dsspin_meter_image target description)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/source/main.cpp ${_meter_dir}/hook.cpp
    ${_meter_dir}/pass_end.cpp ${_meter_dir}/pass_meter.cpp ${_meter_dir}/tiny_font.cpp ${ARGN})
  target_include_directories(${target} PRIVATE ${_meter_dir} ${PROJECT_SOURCE_DIR}/platform/nds)
  target_link_libraries(${target} PRIVATE demo dsspin_platform)
  target_link_options(${target} PRIVATE -Wl,--wrap=swiWaitForVBlank)
  dsspin_rom(${target} ${description})
endfunction()

dsspin_meter_image(dsspin-meter "The demo with a pass meter")

# For the benchmark, in bench/nds: the meter image started at pass N of the
# loop's angle course, for emulators that no debugger can set the angle in
# (dsspin-meter-from-N.nds).
function(dsspin_meter_from first_pass)
  find_program(DSSPIN_PYTHON3 python3 REQUIRED)
  execute_process(COMMAND ${DSSPIN_PYTHON3} -c
      "import sys; sys.path.insert(0, sys.argv[1]); import angle_course; print(repr(angle_course.angle_after(${first_pass} - 1)[0]))"
      ${PROJECT_SOURCE_DIR}/tests/emulator
    OUTPUT_VARIABLE angle OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(target dsspin-meter-from-${first_pass})
  dsspin_meter_image(${target} "The pass meter from pass ${first_pass}" ${_meter_dir}/far_start.cpp)
  target_compile_definitions(${target} PRIVATE DSSPIN_FIRST_ANGLE=${angle}f)
  target_link_options(${target} PRIVATE -Wl,--wrap=_Z17drawRotatedBitMapPtS_ttS_hhthf)
endfunction()
