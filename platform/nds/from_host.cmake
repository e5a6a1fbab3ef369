# Included by the host build: when the ARM toolchain is installed, the DS
# cartridge image is cross-built from the same sources as an external
# project, so one build and one test run cover both. Sets DSSPIN_ROM and
# DSSPIN_ROM_ELF, and DSSPIN_PROBE_ROM and DSSPIN_PROBE_ELF (the platform
# probe), for the tests.
find_program(DSSPIN_ARM_GCC arm-none-eabi-gcc)
if(NOT DSSPIN_ARM_GCC)
  message(STATUS "arm-none-eabi-gcc not found: the DS cartridge image is not built")
  return()
endif()

include(ExternalProject)
set(_dsspin_nds_dir ${CMAKE_BINARY_DIR}/nds)
set(_dsspin_nds_build_type ${CMAKE_BUILD_TYPE})
if(NOT _dsspin_nds_build_type)
  set(_dsspin_nds_build_type RelWithDebInfo)
endif()
ExternalProject_Add(dsspin_nds
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${_dsspin_nds_dir}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/arm-none-eabi.cmake
             -DCMAKE_BUILD_TYPE=${_dsspin_nds_build_type}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_dsspin_nds_dir}/dsspin.nds ${_dsspin_nds_dir}/dsspin.elf
                   ${_dsspin_nds_dir}/probe/platform_probe.nds ${_dsspin_nds_dir}/probe/platform_probe.elf)
set(DSSPIN_ROM ${_dsspin_nds_dir}/dsspin.nds)
set(DSSPIN_ROM_ELF ${_dsspin_nds_dir}/dsspin.elf)
set(DSSPIN_PROBE_ROM ${_dsspin_nds_dir}/probe/platform_probe.nds)
set(DSSPIN_PROBE_ELF ${_dsspin_nds_dir}/probe/platform_probe.elf)
