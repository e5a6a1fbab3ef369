# cmake -DARCHIVE=lib.a -DMEMBERS=a.cpp;b.s -DTCM=itcm|dtcm -DAR=... -DREADELF=...
#       -DOBJCOPY=... -P tcm_sections.cmake
# Marks what of a static library runs from a TCM: in the archive's members
# built from the sources named in MEMBERS (by file name), every code
# section, .text and .text.*, becomes .itcm.text and .itcm.text.* (TCM
# itcm), or every constant and data section, .rodata* and .data*, becomes
# .dtcm.rodata* and .dtcm.data* (TCM dtcm): the names the linker script
# (arm9.ld) places in the instruction and the data TCM. Each function keeps
# a section of its own, so the linker still drops those a program never
# calls. (GCC's section attribute would name them in the sources, but it is
# ignored for template instantiations, which the kernels are made of.)
# The library's rule deletes the archive before writing it anew, so the
# members are always the compiler's when this runs.
# A failure removes the archive: left half marked, it would look up to date
# to the next build.
function(fail)
  file(REMOVE ${ARCHIVE})
  message(FATAL_ERROR ${ARGN})
endfunction()

if(TCM STREQUAL "itcm")
  set(pattern "\\.text[^ \n]*")
elseif(TCM STREQUAL "dtcm")
  set(pattern "\\.(rodata|data)[^ \n]*")
else()
  fail("TCM is \"${TCM}\": it takes itcm or dtcm")
endif()

execute_process(COMMAND ${AR} t ${ARCHIVE} OUTPUT_VARIABLE members RESULT_VARIABLE failed)
if(failed)
  fail("${AR} cannot list ${ARCHIVE}")
endif()
string(REGEX REPLACE "\n$" "" members "${members}")
string(REPLACE "\n" ";" members "${members}")

# A folder of this archive's own: other libraries' steps may run alongside.
set(work ${ARCHIVE}.tcm)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
foreach(source ${MEMBERS})
  # CMake names a source's object after the source's file name: NAME.EXT.o
  # or NAME.EXT.obj. Two sources of one name would be two members of one
  # name, which this could not tell apart.
  get_filename_component(name ${source} NAME)
  set(member)
  foreach(candidate ${members})
    string(FIND "${candidate}" "${name}." at)
    if(at EQUAL 0)
      if(member)
        fail("${ARCHIVE} holds two objects named after ${name}")
      endif()
      set(member ${candidate})
    endif()
  endforeach()
  if(NOT member)
    fail("${ARCHIVE} holds no object of ${name}: members ${members}")
  endif()

  execute_process(COMMAND ${AR} x ${ARCHIVE} ${member} WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE failed)
  if(failed)
    fail("${AR} cannot take ${member} out of ${ARCHIVE}")
  endif()
  execute_process(COMMAND ${READELF} -SW ${work}/${member} OUTPUT_VARIABLE sections
                  RESULT_VARIABLE failed)
  if(failed)
    fail("${READELF} cannot read ${member} of ${ARCHIVE}")
  endif()
  # Only section names that open a name: .rel.text.f and .ARM.exidx.text.f
  # name the section .text.f, which is renamed with them.
  string(REGEX MATCHALL " ${pattern}" names "${sections}")
  string(REPLACE " " "" names "${names}")
  list(REMOVE_DUPLICATES names)
  set(renames)
  foreach(section ${names})
    list(APPEND renames --rename-section ${section}=.${TCM}${section})
  endforeach()
  if(renames)
    execute_process(COMMAND ${OBJCOPY} ${renames} ${work}/${member} RESULT_VARIABLE failed)
    if(failed)
      fail("${OBJCOPY} cannot rename the sections of ${member} of ${ARCHIVE}")
    endif()
  endif()
  # r puts the member back in its place; s writes the index anew.
  execute_process(COMMAND ${AR} rs ${ARCHIVE} ${member} WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE failed)
  if(failed)
    fail("${AR} cannot put ${member} back into ${ARCHIVE}")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})
