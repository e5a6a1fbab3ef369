# cmake -DARCHIVE=lib.a -DREADELF=... -DOBJCOPY=... -P itcm_code.cmake
# Renames every code section of the archive's members, .text and .text.*,
# to .itcm.text and .itcm.text.*, the names the linker script (arm9.ld)
# puts in the instruction TCM. Each function keeps a section of its own, so
# the linker still drops those a program never calls. (GCC's section
# attribute would name them in the sources, but it is ignored for template
# instantiations, which the kernels are made of.)
execute_process(COMMAND ${READELF} -SW ${ARCHIVE} OUTPUT_VARIABLE sections
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} cannot read ${ARCHIVE}")
endif()
# Also found inside .rel.text.* and .ARM.exidx.text.*, which name the same
# code sections.
string(REGEX MATCHALL "\\.text[^ \n]*" names "${sections}")
list(REMOVE_DUPLICATES names)
set(renames)
foreach(name ${names})
  list(APPEND renames --rename-section ${name}=.itcm${name})
endforeach()
execute_process(COMMAND ${OBJCOPY} ${renames} ${ARCHIVE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJCOPY} cannot rename the code sections of ${ARCHIVE}")
endif()
