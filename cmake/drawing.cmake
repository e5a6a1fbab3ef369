# dsspin_drawing_library(NAME [COUNT_WORK]): the drawing module as the static
# library NAME, built for the current target, with its header
# include/dsspin/draw.h. The fuzz build calls this too, so that its
# instrumented copy holds the same files with the same per-file flags.
# COUNT_WORK keeps, on the host, the work counter the tests read.
#
# The rotated renderer's kernels are chosen here per target: the stepped
# one (the DS's) and the portable one everywhere, the x86-64 ones (SSE2 and
# AVX2, one file) beside them on such machines, where the program picks one
# when it runs. A new kernel is
# one file, a line below and an entry in source/rotated/choice.cpp's table.
set(DSSPIN_DRAWING_DIR ${CMAKE_CURRENT_LIST_DIR}/../source)

if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(DSSPIN_X86_KERNELS ON)
else()
  set(DSSPIN_X86_KERNELS OFF)
endif()

function(dsspin_drawing_library name)
  cmake_parse_arguments(D "COUNT_WORK" "" "" ${ARGN})
  set(dir ${DSSPIN_DRAWING_DIR})
  add_library(${name} STATIC
    ${dir}/draw.cpp
    ${dir}/rotated/spans.cpp
    ${dir}/rotated/turn.cpp
    ${dir}/rotated/triangle_tests.cpp
    ${dir}/rotated/choice.cpp
    ${dir}/rotated/stepped_kernel.cpp
    ${dir}/rotated/portable_kernel.cpp)
  # On the DS video memory ignores 8-bit stores: no copy loop may become a
  # call of memcpy.
  set_source_files_properties(${dir}/rotated/portable_kernel.cpp PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
  # The spans' row loops test an edge's slope every time round: unswitched,
  # the test leaves the loop. Not -O3: on the DS it gained no line and took
  # more of the instruction TCM (bench/notes.md has the measurements).
  set_source_files_properties(${dir}/rotated/spans.cpp ${dir}/draw.cpp PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-funswitch-loops>)
  # No memcpy either. The DS's own kernel, whose picture runs are unrolled
  # by hand, at -O3, which times best on the DS of the levels tried
  # (scripts/ds-frames-per-pass; bench/notes.md).
  set_source_files_properties(${dir}/rotated/stepped_kernel.cpp PROPERTIES
    COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns;-O3>")
  # On the DS (the bare-metal ARM build, linked with platform/nds/arm9.ld)
  # the stepped kernel's rows run on a stack of their own in the data TCM.
  if(CMAKE_SYSTEM_NAME STREQUAL "Generic" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    target_compile_definitions(${name} PRIVATE DSSPIN_ROWS_ON_TCM_STACK
                                               DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY
                                               DSSPIN_ROWS_IN_ASSEMBLY)
    target_sources(${name} PRIVATE ${dir}/rotated/stepped_pixels.S
                                   ${dir}/rotated/stepped_rows.S)
  endif()
  if(DSSPIN_X86_KERNELS)
    target_sources(${name} PRIVATE ${dir}/rotated/x86_kernels.cpp)
    target_compile_definitions(${name} PRIVATE DSSPIN_KERNEL_X86)
  endif()
  # On the host the forward-mapped rotation counts the positions it works
  # out, so that a test can bound its work without timing it; the DS build
  # leaves the count out.
  if(D_COUNT_WORK AND NOT CMAKE_CROSSCOMPILING)
    target_compile_definitions(${name} PRIVATE DSSPIN_COUNT_DRAW_WORK)
  endif()
  # Exactness is the library's own, whoever builds it and with whatever
  # flags: no product fused into a sum, no fast-math (draw.cpp refuses
  # what no flag can mend). The header asks nothing of its users.
  target_compile_options(${name} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-ffp-contract=off;-fno-fast-math>")
  target_compile_features(${name} PRIVATE cxx_std_20)
  get_filename_component(root ${dir}/.. ABSOLUTE)
  target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${root}/include
                                FILES ${root}/include/dsspin/draw.h)
  target_include_directories(${name} PRIVATE ${root}/source)
endfunction()
