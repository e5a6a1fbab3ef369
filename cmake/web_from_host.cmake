# Included by the host build: the web page, cross-built from the same
# sources (cmake/cross_build.cmake). DSSPIN_BUILD_WEB: AUTO builds it when
# emscripten is installed. Sets DSSPIN_WEB_SITE, the folder that holds the
# page, for the tests.
include(${CMAKE_CURRENT_LIST_DIR}/cross_build.cmake)
dsspin_cross_build_wanted(DSSPIN_BUILD_WEB emcc "the web page" _dsspin_emcc)
if(NOT _dsspin_emcc)
  return()
endif()

set(DSSPIN_WEB_SITE ${CMAKE_BINARY_DIR}/web)
dsspin_cross_build(dsspin_web ${DSSPIN_WEB_SITE} ${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake
  ARGS -DCMAKE_BUILD_TYPE=Release
  BYPRODUCTS ${DSSPIN_WEB_SITE}/index.html ${DSSPIN_WEB_SITE}/dsspin.js ${DSSPIN_WEB_SITE}/dsspin.wasm)
