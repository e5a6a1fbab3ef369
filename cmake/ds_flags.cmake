# Included by the DS build (the ARM cross build, on its own or nested in the
# host build): the DS images' optimisation is this build's own, whatever
# build type it was configured with. The pass timings measured on the DS
# (scripts/ds-frames-per-pass, the pass meter) hold for the code these
# flags make, so dsspin.nds and the meter image are the same bytes from a
# Debug, Release or untyped configure, and from any host build that makes
# them. Where the code runs (the instruction and data TCMs) is the
# linker script's and platform/nds's; cmake/drawing.cmake adds the drawing
# files' own options on top of these.
# -g changes no byte of the images: gdb, in the emulator tests and
# scripts/ds-frames-per-pass, reads and sets the program's variables by it.
set(DSSPIN_DS_COMPILE_OPTIONS -O2 -g)

# No build type adds flags of its own: each one's flags are emptied here,
# the cache's included, for this build only.
set(_dsspin_configs DEBUG RELEASE MINSIZEREL RELWITHDEBINFO)
foreach(_config ${CMAKE_BUILD_TYPE} ${CMAKE_CONFIGURATION_TYPES})
  string(TOUPPER "${_config}" _config)
  list(APPEND _dsspin_configs ${_config})
endforeach()
list(REMOVE_DUPLICATES _dsspin_configs)
foreach(_config ${_dsspin_configs})
  foreach(_lang C CXX ASM)
    set(CMAKE_${_lang}_FLAGS_${_config} "")
  endforeach()
  foreach(_kind EXE SHARED MODULE STATIC)
    set(CMAKE_${_kind}_LINKER_FLAGS_${_config} "")
  endforeach()
endforeach()
add_compile_options(${DSSPIN_DS_COMPILE_OPTIONS})
add_compile_definitions(NDEBUG)
