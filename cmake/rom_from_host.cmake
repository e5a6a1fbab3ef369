# Included by the host build: the DS cartridge image is cross-built from the
# same sources as an external project, so one build and one test run cover
# both. Sets DSSPIN_ROM and DSSPIN_ROM_ELF, and DSSPIN_PROBE_ROM and
# DSSPIN_PROBE_ELF (the platform probe), for the tests.
#
# DSSPIN_BUILD_ROM: AUTO (the default) builds the image when the ARM
# toolchain is installed, and looks again at every configure, so installing
# the toolchain later is enough; ON insists on it; OFF never builds it.
set(DSSPIN_BUILD_ROM AUTO CACHE STRING "Cross-build the DS cartridge image too: AUTO, ON or OFF")
set_property(CACHE DSSPIN_BUILD_ROM PROPERTY STRINGS AUTO ON OFF)

string(TOUPPER "${DSSPIN_BUILD_ROM}" _dsspin_rom_mode)
if(NOT _dsspin_rom_mode STREQUAL "AUTO" AND NOT DSSPIN_BUILD_ROM)
  return()
endif()
find_program(DSSPIN_ARM_CXX arm-none-eabi-g++)
if(NOT DSSPIN_ARM_CXX)
  if(NOT _dsspin_rom_mode STREQUAL "AUTO")
    message(FATAL_ERROR "DSSPIN_BUILD_ROM is ${DSSPIN_BUILD_ROM} but arm-none-eabi-g++ is not "
                        "installed (scripts/install-deps installs it)")
  endif()
  message(STATUS "arm-none-eabi-g++ not found: the DS cartridge image is not built")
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
