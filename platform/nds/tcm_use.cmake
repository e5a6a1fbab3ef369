# cmake -DELF=program.elf -DREADELF=... -P tcm_use.cmake
# Prints how much of the instruction and the data TCM the linked program
# takes, and what is left: the sum of its sections whose addresses lie in
# each region, as the linker script gives them (__itcm_region_start and
# _end, __dtcm_region_start and _end; the data TCM's is what lies below its
# stacks).
execute_process(COMMAND ${READELF} -SsW ${ELF} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} cannot read ${ELF}")
endif()
# Brackets would keep a CMake list from splitting.
string(REGEX REPLACE "[][]" " " listing "${listing}")
string(REGEX MATCHALL "\n +[0-9]+  [^ \n]+ +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+" sections "${listing}")

function(_dsspin_region_end symbol result)
  if(NOT listing MATCHES "([0-9a-f]+) +0 NOTYPE +GLOBAL +DEFAULT +[A-Z0-9]+ ${symbol}\n")
    message(FATAL_ERROR "${ELF} has no symbol ${symbol}: not linked with arm9.ld?")
  endif()
  math(EXPR value "0x${CMAKE_MATCH_1}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

function(_dsspin_tcm_use name tcm result)
  _dsspin_region_end(__${tcm}_region_start start)
  _dsspin_region_end(__${tcm}_region_end end)
  set(used 0)
  foreach(row ${sections})
    string(REGEX MATCH "([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+)$" _ "${row}")
    math(EXPR address "0x${CMAKE_MATCH_1}")
    math(EXPR bytes "0x${CMAKE_MATCH_2}")
    if(address GREATER_EQUAL start AND address LESS end)
      math(EXPR used "${used} + ${bytes}")
    endif()
  endforeach()
  math(EXPR size "${end} - ${start}")
  math(EXPR left "${size} - ${used}")
  set(${result} "${name} ${used} of ${size} bytes (${left} free)" PARENT_SCOPE)
endfunction()
_dsspin_tcm_use("instruction TCM" itcm itcm)
_dsspin_tcm_use("data TCM" dtcm dtcm)
get_filename_component(program ${ELF} NAME)
message("${program}: ${itcm}, ${dtcm}")
