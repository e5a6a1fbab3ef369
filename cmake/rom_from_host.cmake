# Included by the host build: the DS cartridge image, cross-built from the
# same sources (cmake/cross_build.cmake). DSSPIN_BUILD_ROM: AUTO builds it
# when the ARM toolchain is installed. Sets DSSPIN_ROM and DSSPIN_ROM_ELF,
# DSSPIN_METER_ROM and DSSPIN_METER_ELF (the demo with its pass meter),
# DSSPIN_BENCH_ROM and DSSPIN_BENCH_ELF (the drawing costs on the DS),
# DSSPIN_PROBE_ROM and DSSPIN_PROBE_ELF (the platform probe), and
# DSSPIN_DRAWING_PROBE_ROM and DSSPIN_DRAWING_PROBE_ELF (the drawing probe),
# for the tests.
include(${CMAKE_CURRENT_LIST_DIR}/cross_build.cmake)
dsspin_cross_build_wanted(DSSPIN_BUILD_ROM arm-none-eabi-g++ "the DS cartridge image" _dsspin_arm_cxx)
if(NOT _dsspin_arm_cxx)
  return()
endif()

set(_dsspin_nds_dir ${CMAKE_BINARY_DIR}/nds)
# No build type: the DS build sets its own flags (cmake/ds_flags.cmake).
dsspin_cross_build(dsspin_nds ${_dsspin_nds_dir} ${PROJECT_SOURCE_DIR}/cmake/arm-none-eabi.cmake
  BYPRODUCTS ${_dsspin_nds_dir}/dsspin.nds ${_dsspin_nds_dir}/dsspin.elf
  ${_dsspin_nds_dir}/dsspin-meter.nds ${_dsspin_nds_dir}/dsspin-meter.elf
  ${_dsspin_nds_dir}/dsspin-bench.nds ${_dsspin_nds_dir}/dsspin-bench.elf
  ${_dsspin_nds_dir}/probe/platform_probe.nds ${_dsspin_nds_dir}/probe/platform_probe.elf
  ${_dsspin_nds_dir}/drawing_probe/drawing_probe.nds ${_dsspin_nds_dir}/drawing_probe/drawing_probe.elf)
set(DSSPIN_ROM ${_dsspin_nds_dir}/dsspin.nds)
set(DSSPIN_ROM_ELF ${_dsspin_nds_dir}/dsspin.elf)
set(DSSPIN_METER_ROM ${_dsspin_nds_dir}/dsspin-meter.nds)
set(DSSPIN_METER_ELF ${_dsspin_nds_dir}/dsspin-meter.elf)
set(DSSPIN_BENCH_ROM ${_dsspin_nds_dir}/dsspin-bench.nds)
set(DSSPIN_BENCH_ELF ${_dsspin_nds_dir}/dsspin-bench.elf)
set(DSSPIN_PROBE_ROM ${_dsspin_nds_dir}/probe/platform_probe.nds)
set(DSSPIN_PROBE_ELF ${_dsspin_nds_dir}/probe/platform_probe.elf)
set(DSSPIN_DRAWING_PROBE_ROM ${_dsspin_nds_dir}/drawing_probe/drawing_probe.nds)
set(DSSPIN_DRAWING_PROBE_ELF ${_dsspin_nds_dir}/drawing_probe/drawing_probe.elf)
