# A manual page that groff formats without a single warning, and that
# mandoc's checker passes without a warning (where mandoc is installed).
# OPTIONS are groff's further options (-k -Tutf8 for a page in UTF-8).
#   cmake -DGROFF=... [-DMANDOC=...] -DPAGE=... [-DOPTIONS=...] -P man_test.cmake
execute_process(COMMAND "${GROFF}" -man ${OPTIONS} -ww -z "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${rc}\n${out}${err}")
endif()
if(MANDOC)
  execute_process(COMMAND "${MANDOC}" -Tlint -W warning "${PAGE}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint on ${PAGE}: status ${rc}\n${out}${err}")
  endif()
endif()
