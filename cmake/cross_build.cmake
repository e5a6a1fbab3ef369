# The host build cross-builds this same source tree once more for the DS
# and for the web, as external projects, so that one build and one test run
# cover every target.

# dsspin_cross_build_wanted(OPTION COMPILER WHAT RESULT): the cache option
# OPTION, AUTO (the default) ON or OFF, says whether to make the cross build
# WHAT. AUTO makes it when the program COMPILER is installed, and looks again
# at every configure, so installing it later is enough; ON insists on it;
# OFF never makes it; any other value stops the configure. RESULT is set to
# the compiler's path, or left false.
function(dsspin_cross_build_wanted option compiler what result)
  set(${option} AUTO CACHE STRING "Cross-build ${what} too: AUTO, ON or OFF")
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
  set(${result} FALSE PARENT_SCOPE)
  string(TOUPPER "${${option}}" mode)
  if(NOT mode MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${option} is \"${${option}}\": it takes AUTO, ON or OFF")
  endif()
  if(mode STREQUAL "OFF")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "DSSPIN_${compiler}" found)
  find_program(${found} ${compiler})
  if(NOT ${found})
    if(NOT mode STREQUAL "AUTO")
      message(FATAL_ERROR "${option} is ${${option}} but ${compiler} is not installed "
                          "(scripts/install-deps installs it)")
    endif()
    message(STATUS "${compiler} not found: ${what} is not built")
    return()
  endif()
  set(${result} ${${found}} PARENT_SCOPE)
endfunction()

# The files a cross build reads: when none of them (nor the host tools)
# changed, the cross build is not entered at all. A folder the cross builds
# start to read belongs here. Of tests/emulator only the DS programs' files:
# its Python scripts leave caches beside them when they run. The drawing
# probe also builds the drawing tables' own files from tests/.
file(GLOB_RECURSE DSSPIN_CROSS_BUILD_INPUTS CONFIGURE_DEPENDS LIST_DIRECTORIES false
  ${PROJECT_SOURCE_DIR}/cmake/* ${PROJECT_SOURCE_DIR}/data/* ${PROJECT_SOURCE_DIR}/include/*
  ${PROJECT_SOURCE_DIR}/source/* ${PROJECT_SOURCE_DIR}/platform/* ${PROJECT_SOURCE_DIR}/examples/*
  ${PROJECT_SOURCE_DIR}/bench/nds/* ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/tests/platform/*
  ${PROJECT_SOURCE_DIR}/tests/reference/*
  ${PROJECT_SOURCE_DIR}/tests/emulator/*.cpp ${PROJECT_SOURCE_DIR}/tests/emulator/*.h
  ${PROJECT_SOURCE_DIR}/tests/emulator/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/tests/draw_rows.* ${PROJECT_SOURCE_DIR}/tests/draw_digests.*
  ${PROJECT_SOURCE_DIR}/tests/draw_calls.* ${PROJECT_SOURCE_DIR}/tests/support/*)
list(APPEND DSSPIN_CROSS_BUILD_INPUTS ${PROJECT_SOURCE_DIR}/CMakeLists.txt)
# For the check that every file a cross build reads is among them.
file(WRITE ${CMAKE_BINARY_DIR}/cross-build-inputs.txt "${DSSPIN_CROSS_BUILD_INPUTS}")

# dsspin_cross_build(NAME DIR TOOLCHAIN [ARGS -D...] BYPRODUCTS FILE...): the
# tree configured with TOOLCHAIN and the cache settings ARGS, and built in
# DIR, as the target NAME, with this build's picture converter and ROM
# packer. Nothing of this build's own type or flags is passed on. Its
# configure output goes to a log file in DIR's stamp folder, shown only
# when the configure fails.
function(dsspin_cross_build name dir toolchain)
  cmake_parse_arguments(X "" "" "ARGS;BYPRODUCTS" ${ARGN})
  include(ExternalProject)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${toolchain} ${X_ARGS}
               -DDSSPIN_PICCONV=$<TARGET_FILE:picconv> -DDSSPIN_NDSPACK=$<TARGET_FILE:ndspack>
               -DDSSPIN_WERROR=${DSSPIN_WERROR}
    DEPENDS picconv ndspack
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON
    BUILD_BYPRODUCTS ${X_BYPRODUCTS})
  ExternalProject_Add_StepDependencies(${name} build ${DSSPIN_CROSS_BUILD_INPUTS} picconv ndspack)
endfunction()
