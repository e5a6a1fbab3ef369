# The host device's model, portable C++ with no system calls: the ds.h
# operations shared with the DS build, the I/O registers behind their
# address decoder, DMA, VRAM bank placement and its page map, compose. A
# backend adds its VRAM placement (vram_placement.h), vertical blank
# (swiWaitForVBlank) and presentation: the Linux host device here, the web
# page in platform/web. An object library, so that the model's calls into
# the backend resolve in whichever library both end up in.
set(_model ${CMAKE_CURRENT_LIST_DIR})
add_library(devicemodel OBJECT
  ${_model}/../ds.cpp
  ${_model}/../reset.cpp
  ${_model}/bus.cpp
  ${_model}/compose.cpp
  ${_model}/dma.cpp
  ${_model}/fatal.cpp
  ${_model}/vram.cpp)
target_include_directories(devicemodel PUBLIC ${_model}/..)
# Compose runs over both screens at every vertical blank. gcc's -O2 keeps
# to loops it can vectorize without checks; its runs of pixels need one.
set_source_files_properties(${_model}/compose.cpp PROPERTIES
  COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>)
