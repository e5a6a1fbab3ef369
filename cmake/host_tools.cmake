# Included by the cross builds (DS, web): the picture converter and the ROM
# packer for the build machine, imported under their own names, so the rules
# that run them need not know which build they are in. The host build that
# cross-builds the tree passes its own (DSSPIN_PICCONV, DSSPIN_NDSPACK); a
# cross build configured on its own builds them once, as an external
# project that is entered again only when the tools' sources change.
set(DSSPIN_PICCONV "" CACHE FILEPATH "The host's picture converter; empty: built here")
set(DSSPIN_NDSPACK "" CACHE FILEPATH "The host's ROM packer; empty: built here")
if(DSSPIN_PICCONV AND DSSPIN_NDSPACK)
  set(_dsspin_tool_picconv ${DSSPIN_PICCONV})
  set(_dsspin_tool_ndspack ${DSSPIN_NDSPACK})
else()
  include(ExternalProject)
  set(_dsspin_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(_dsspin_tool_picconv ${_dsspin_tools_dir}/picconv)
  set(_dsspin_tool_ndspack ${_dsspin_tools_dir}/ndspack)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
    BINARY_DIR ${_dsspin_tools_dir}
    # Optimised as the host build has them (-O3 sets off a false
    # -Wrestrict in g++ 12's std::string).
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDSSPIN_WERROR=${DSSPIN_WERROR}
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON
    BUILD_BYPRODUCTS ${_dsspin_tool_picconv} ${_dsspin_tool_ndspack})
  file(GLOB_RECURSE _dsspin_tool_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*)
  ExternalProject_Add_StepDependencies(host_tools build ${_dsspin_tool_sources})
endif()
foreach(tool picconv ndspack)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${_dsspin_tool_${tool}})
  if(TARGET host_tools)
    add_dependencies(${tool} host_tools)
  endif()
endforeach()
