# Writes Debian's machine-readable copyright file from the two licences as the sources hold
# them: the project's LICENSE and the Terminus font's own.
#   cmake -DSOURCE=<source dir> -DOUTPUT=<file> -P copyright.cmake

# A licence's text as a field's continuation lines: each line indented, blank lines as " .".
function(as_field_lines text out)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+$" "" line "${line}")
    if(line STREQUAL "")
      string(APPEND result " .\n")
    else()
      string(APPEND result " ${line}\n")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ ${SOURCE}/LICENSE mit)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" found "${mit}")
set(holder "${CMAKE_MATCH_1}")
# The permission notice proper: what follows the copyright line.
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" mit "${mit}")
as_field_lines("${mit}" mit_lines)

file(READ ${SOURCE}/tools/font/LICENSE-terminus.txt ofl)
string(REGEX MATCH "Copyright \\(c\\) ([^\n,]+)" found "${ofl}")
set(font_holder "${CMAKE_MATCH_1}")
as_field_lines("${ofl}" ofl_lines)

file(WRITE ${OUTPUT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: karvellon

Files: *
Copyright: ${holder}
License: Expat
Comment: The MIT licence, as the LICENSE file at the top of the sources gives it.

Files: src/machine/font8x16.cpp
Copyright: ${font_holder}
License: OFL-1.1
Comment: The console's 8 x 16 character set, made from Terminus Font by
 tools/font/pcf_to_cpp.py; the font keeps its own licence.

License: Expat
${mit_lines}
License: OFL-1.1
${ofl_lines}")
