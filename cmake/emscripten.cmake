# Cross build for a web page with Debian's emscripten. Its own toolchain
# file does the work; this one finds it and makes sure the JavaScript tools
# that emcc runs while linking find Debian's node modules (acorn and kin),
# also when the node on PATH is not Debian's.
find_program(DSSPIN_EMCC emcc REQUIRED)
execute_process(COMMAND em-config EMSCRIPTEN_ROOT
  OUTPUT_VARIABLE _dsspin_emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _dsspin_emscripten_root)
  set(_dsspin_emscripten_root /usr/share/emscripten)
endif()
include(${_dsspin_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

set(_dsspin_node_env env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${_dsspin_node_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_dsspin_node_env})
set(CMAKE_C_LINKER_LAUNCHER ${_dsspin_node_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_dsspin_node_env})

# Emscripten's toolchain names no assembler; emcc assembles the pictures'
# .s files (cmake/pictures.cmake) as the clang it is, which CMake cannot
# tell from its --version text.
set(CMAKE_ASM_COMPILER ${CMAKE_C_COMPILER})
set(CMAKE_ASM_COMPILER_ID Clang)
# They are plain assembly: a Release build's -O3 -DNDEBUG, which clang
# warns it does not use, stay off their command line.
set(CMAKE_ASM_FLAGS_RELEASE "" CACHE STRING "Flags for the assembler in a Release build")
