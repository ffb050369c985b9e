# A manual page that groff formats without a single warning, and that
# mandoc's checker passes without a warning (where mandoc is installed); and
# the page as both render it for a terminal of 80 columns, as CHECK
# (tests/docs/text_check.cpp) reads it: no line wider than 80 columns, no
# space inside Japanese text but after 、 or 。 (where both renderers may
# break a line) and none before a parenthesis, no word broken by a hyphen
# (names and messages stay whole), no doubled space after a question mark
# that ends no sentence. OPTIONS are groff's further options (-k -Tutf8 for
# a page in UTF-8); WORK is a folder for the renderings.
#   cmake -DGROFF=... [-DMANDOC=...] -DCHECK=... -DWORK=... -DPAGE=... [-DOPTIONS=...]
#         -P man_test.cmake
# The renderers measure a Japanese character's width by the locale: the
# page is rendered as a reader with a UTF-8 locale sees it (C.UTF-8 comes
# with the C library), whatever the locale of the run.
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND "${GROFF}" -man ${OPTIONS} -ww -z "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${rc}\n${out}${err}")
endif()

function(check_rendered renderer text)
  get_filename_component(name "${PAGE}" NAME)
  set(file "${WORK}/${name}.${renderer}.txt")
  file(WRITE "${file}" "${text}")
  execute_process(COMMAND "${CHECK}" rendered "${renderer}: ${PAGE}" "${file}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${renderer} renders ${PAGE} so that a reader meets:\n${out}${err}")
  endif()
endfunction()

set(ENV{GROFF_NO_SGR} 1)
execute_process(COMMAND "${GROFF}" -man -k -Tutf8 -rLL=72n -P-cbou "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "groff -Tutf8 on ${PAGE}: status ${rc}\n${err}")
endif()
check_rendered(groff "${out}")

if(MANDOC)
  execute_process(COMMAND "${MANDOC}" -Tlint -W warning "${PAGE}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint on ${PAGE}: status ${rc}\n${out}${err}")
  endif()
  execute_process(COMMAND "${MANDOC}" -Tutf8 -O width=80 "${PAGE}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  check_rendered(mandoc "${out}")
endif()
