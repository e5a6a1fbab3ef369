# Included by the cross builds (DS, web): the picture converter and the ROM
# packer, built for the build machine as an external project and imported
# under their own names, so the rules that run them need not know which
# build they are in.
include(ExternalProject)
set(DSSPIN_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools
  BINARY_DIR ${DSSPIN_HOST_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${DSSPIN_HOST_TOOLS_DIR}/picconv ${DSSPIN_HOST_TOOLS_DIR}/ndspack)
foreach(tool picconv ndspack)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${DSSPIN_HOST_TOOLS_DIR}/${tool})
  add_dependencies(${tool} host_tools)
endforeach()
