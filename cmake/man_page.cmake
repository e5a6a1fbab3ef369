# cmake -DPROGRAM=FILE -DOUTPUT=FILE -DSUMMARY=TEXT -DDOCDIR=DIR -P man_page.cmake
#
# Writes the manual page of PROGRAM, section 1, from what `PROGRAM --help`
# and `PROGRAM --version` print, so that the page and the help never say
# different things. The help is read as: a "Usage: " line (the synopsis),
# paragraphs, and blocks of indented entries, each a term, two or more
# spaces and its text, continued on lines indented deeper. The first block
# of entries is the OPTIONS section; a paragraph that ends in ":" heads a
# section of its own. SUMMARY is the NAME line's text, DOCDIR where the
# README and docs/ are installed, under the installation prefix.
foreach(var PROGRAM OUTPUT SUMMARY DOCDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake: ${var} is not given")
  endif()
endforeach()

foreach(option help version)
  execute_process(COMMAND ${PROGRAM} --${option} RESULT_VARIABLE status
    OUTPUT_VARIABLE ${option} ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR "${${option}}" STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --${option} failed (${status}): ${errors}")
  endif()
endforeach()
get_filename_component(name ${PROGRAM} NAME)
string(TOUPPER ${name} title)
string(STRIP "${version}" version)

# Text as roff shows it literally: backslashes escaped, and no line that
# starts with a control character.
function(roff_text text result)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(page ".TH ${title} 1 \"\" \"${version}\" \"User Commands\"\n")
roff_text("${SUMMARY}" summary)
string(REPLACE "-" "\\-" roff_name "${name}")
string(APPEND page ".SH NAME\n${roff_name} \\- ${summary}\n")

# One line at a time; a list of lines needs the semicolons kept.
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(section "")     # the section being written
set(entries_seen NO) # whether the OPTIONS block has begun
set(entry_indent -1) # indentation of the current block's terms, -1 outside one
set(paragraph NO)    # whether a paragraph is open
set(heading "")      # a paragraph line ending in ":", held until we know it heads entries
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t]+$" "" line "${line}")
  if(line MATCHES "^Usage: *(.*)$")
    roff_text("${CMAKE_MATCH_1}" usage)
    string(REGEX REPLACE "^([^ ]+)" "\\\\fB\\1\\\\fR" usage "${usage}")
    string(APPEND page ".SH SYNOPSIS\n${usage}\n.SH DESCRIPTION\n")
    set(section DESCRIPTION)
    continue()
  endif()
  if(line STREQUAL "")
    set(paragraph NO)
    continue()
  endif()
  string(REGEX REPLACE "^ +" "" text "${line}")
  string(LENGTH "${line}" indent)
  string(LENGTH "${text}" text_length)
  math(EXPR indent "${indent} - ${text_length}")
  roff_text("${text}" text)
  if(indent GREATER 0 AND entry_indent GREATER_EQUAL 0 AND indent GREATER entry_indent)
    string(APPEND page "${text}\n") # an entry's text, continued
  elseif(indent GREATER 0 AND text MATCHES "^([^ ].*[^ ]|[^ ])  +(.*)$")
    set(term "${CMAKE_MATCH_1}")
    set(description "${CMAKE_MATCH_2}")
    if(entry_indent LESS 0) # a new block of entries
      if(NOT heading STREQUAL "")
        string(APPEND page ".SH \"${heading}\"\n")
      elseif(NOT entries_seen)
        string(APPEND page ".SH OPTIONS\n")
      endif()
      set(heading "")
      set(entries_seen YES)
    endif()
    set(entry_indent ${indent})
    string(REPLACE "-" "\\-" term "${term}")
    string(APPEND page ".TP\n\\fB${term}\\fR\n${description}\n")
  else()
    if(NOT heading STREQUAL "") # it heads no entries: a line of text after all
      string(APPEND page ".PP\n${heading_line}\n")
      set(heading "")
      set(paragraph YES)
    endif()
    set(entry_indent -1)
    if(indent EQUAL 0 AND NOT paragraph AND text MATCHES "^(.*[^:]):$")
      string(TOUPPER "${CMAKE_MATCH_1}" heading)
      set(heading_line "${text}")
      continue()
    endif()
    if(NOT paragraph)
      string(APPEND page ".PP\n")
      set(paragraph YES)
    endif()
    string(APPEND page "${text}\n")
  endif()
endforeach()
if(NOT heading STREQUAL "")
  string(APPEND page ".PP\n${heading_line}\n")
endif()
if(NOT entries_seen)
  message(FATAL_ERROR "${PROGRAM} --help lists no options")
endif()
string(APPEND page ".SH \"SEE ALSO\"\nThe README, ${DOCDIR}/README.md, and the documents in ${DOCDIR}/docs/, under\nthe installation prefix.\n")
file(WRITE ${OUTPUT} "${page}")
