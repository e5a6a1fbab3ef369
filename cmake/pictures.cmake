# The three pictures in data/ become constant data linked into the program:
# picconv writes pictures/SYMBOL.bin and .s, and the header SYMBOL.h straight
# into the build directory, where the program's includes find it.
#
# On the DS cross build `picconv` is an imported host executable of the same
# name, so it is only ever referred to by target name.
set(DSSPIN_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
file(MAKE_DIRECTORY ${DSSPIN_PICTURES_DIR})

set(_dsspin_picture_sources)
foreach(_picture "click1;86;77" "zuvak_fun;256;192" "splash_bounce;256;192")
  list(GET _picture 0 _name)
  list(GET _picture 1 _width)
  list(GET _picture 2 _height)
  set(_symbol ${_name}_img_bin)
  set(_asm ${DSSPIN_PICTURES_DIR}/${_symbol}.s)
  add_custom_command(
    OUTPUT ${DSSPIN_PICTURES_DIR}/${_symbol}.bin ${_asm} ${CMAKE_BINARY_DIR}/${_symbol}.h
    # Run from the source tree so messages and the header name data/NAME.png.
    COMMAND $<TARGET_FILE:picconv> data/${_name}.png ${_width} ${_height} ${_symbol}
            ${DSSPIN_PICTURES_DIR} ${CMAKE_BINARY_DIR}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DEPENDS picconv ${CMAKE_CURRENT_SOURCE_DIR}/data/${_name}.png
    COMMENT "Converting data/${_name}.png"
    VERBATIM)
  # WebAssembly's assembler has its own section and symbol syntax: the same
  # three symbols around the same pixels, written here.
  if(EMSCRIPTEN)
    math(EXPR _bytes "${_width} * ${_height} * 2")
    set(_asm ${DSSPIN_PICTURES_DIR}/${_symbol}.wasm.s)
    file(CONFIGURE OUTPUT ${_asm} @ONLY CONTENT [[
	.section .rodata.@_symbol@,"",@
	.p2align 2
	.globl @_symbol@
@_symbol@:
	.incbin "@DSSPIN_PICTURES_DIR@/@_symbol@.bin"
	.size @_symbol@, @_bytes@
	.globl @_symbol@_end
@_symbol@_end:
	.size @_symbol@_end, 0
	.globl @_symbol@_size
@_symbol@_size:
	.int32 @_bytes@
	.size @_symbol@_size, 4
]])
  endif()
  # Ninja asks every assembler for a dependency file, which clang's (emcc's
  # too) does not write for a .s: it warns that -MD, -MT and -MF go unused.
  if(EMSCRIPTEN OR CMAKE_ASM_COMPILER_ID MATCHES "Clang")
    set_source_files_properties(${_asm} PROPERTIES COMPILE_OPTIONS -Wno-unused-command-line-argument)
  endif()
  # The .s pulls the pixels in with .incbin, which the assembler's
  # dependency scan does not see.
  set_source_files_properties(${_asm} PROPERTIES
    OBJECT_DEPENDS ${DSSPIN_PICTURES_DIR}/${_symbol}.bin)
  list(APPEND _dsspin_picture_sources ${_asm} ${CMAKE_BINARY_DIR}/${_symbol}.h)
endforeach()

add_library(pictures STATIC ${_dsspin_picture_sources})
target_include_directories(pictures PUBLIC ${CMAKE_BINARY_DIR}
                                           ${CMAKE_CURRENT_SOURCE_DIR}/platform)

# On the DS the turning picture, which the renderer reads at every pixel of
# every pass, is read from the data TCM: main RAM would miss the data cache
# most of the time. The big pictures are copied once and stay in main RAM.
if(DSSPIN_ON_DS)
  dsspin_in_tcm(pictures dtcm ${DSSPIN_PICTURES_DIR}/click1_img_bin.s)
endif()
