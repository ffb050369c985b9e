# kit_add_test(name source... [LIBS lib...] [PROGRAM target] [DEFINES def...]
#              [PREFIX text] [LABELS label...] [SERIAL]): one GoogleTest
# program, its cases registered with CTest one by one (their names after
# PREFIX). PROGRAM names the kit program that a black-box test runs: it is
# built first, and the test finds it as KIT_PROGRAM. SERIAL cases run alone.
include(GoogleTest)

# Under an emulator (wine) a program starts slower, and the tests that stream
# gigabytes run at its pace.
if(CMAKE_CROSSCOMPILING)
  set(KIT_TEST_TIMEOUT 600)
else()
  set(KIT_TEST_TIMEOUT 120)
endif()

function(kit_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SERIAL" "PROGRAM;PREFIX" "LIBS;DEFINES;LABELS")
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE kit_test_support GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  if(ARG_PROGRAM)
    target_compile_definitions(${name} PRIVATE
      KIT_PROGRAM="${KIT_HOST_PATH_PREFIX}$<TARGET_FILE:${ARG_PROGRAM}>")
    add_dependencies(${name} ${ARG_PROGRAM})
    if(TARGET kit_fault_shim)
      add_dependencies(${name} kit_fault_shim)
    endif()
  endif()
  kit_warnings(${name})
  set(properties TIMEOUT ${KIT_TEST_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${ARG_PREFIX}" PROPERTIES ${properties})
endfunction()
