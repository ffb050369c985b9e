# A manual page that groff formats without a single warning, and that
# mandoc's checker passes without a warning (where mandoc is installed).
#   cmake -DGROFF=... [-DMANDOC=...] -DPAGE=... -P man_test.cmake
execute_process(COMMAND "${GROFF}" -man -ww -z "${PAGE}"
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
