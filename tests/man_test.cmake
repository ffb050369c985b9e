# A manual page that groff formats without a single warning, and that
# mandoc's checker passes without a warning (where mandoc is installed); and
# the page as both render it for a terminal of 80 columns: no space after a
# Japanese comma or full stop (a line break in the source must not become
# one), no word broken by a hyphen (names and messages stay whole), no
# doubled space after a question mark that ends no sentence. OPTIONS are
# groff's further options (-k -Tutf8 for a page in UTF-8).
#   cmake -DGROFF=... [-DMANDOC=...] -DPAGE=... [-DOPTIONS=...] -P man_test.cmake
execute_process(COMMAND "${GROFF}" -man ${OPTIONS} -ww -z "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${rc}\n${out}${err}")
endif()

function(check_rendered renderer text)
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "(、|。) " OR line MATCHES "[A-Za-z0-9](‐|-)$" OR line MATCHES "\\?  [a-zぁ-ん]")
      message(FATAL_ERROR "${renderer} renders ${PAGE} with a stray space or a broken word:\n${line}")
    endif()
  endforeach()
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
