# The drawing library as the CMake package dsspin: the target dsspin::drawing
# with its header <dsspin/draw.h>, for find_package(dsspin CONFIG) once
# installed and for add_subdirectory. Built for whichever target the build
# is for (host, DS, web), and installed with it.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/drawing.cmake)
dsspin_drawing_library(dsspin_drawing)
set_target_properties(dsspin_drawing PROPERTIES EXPORT_NAME drawing)
add_library(dsspin::drawing ALIAS dsspin_drawing)

# A project that takes this one in with add_subdirectory installs its own
# files, not ours.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
include(CMakePackageConfigHelpers)
set(_dsspin_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dsspin)
# The include folder is named twice: a project on a CMake older than 3.23
# reads no header sets.
install(TARGETS dsspin_drawing EXPORT dsspin
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT dsspin NAMESPACE dsspin:: FILE dsspinTargets.cmake
  DESTINATION ${_dsspin_package_dir})
file(WRITE ${CMAKE_BINARY_DIR}/package/dsspinConfig.cmake
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/dsspinTargets.cmake\")\n")
# The version file also turns away a build for another word size, so a host
# project never takes the DS's library.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/dsspinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/dsspinConfig.cmake
              ${CMAKE_BINARY_DIR}/package/dsspinConfigVersion.cmake
  DESTINATION ${_dsspin_package_dir})
