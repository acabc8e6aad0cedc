# Read by ctest in a cross build (scripts/cross-test): one test per gtest
# suite, each run under the emulator. A test per case, as native builds
# register them, would start the emulator and the program a thousand times,
# which costs more than the tests themselves.
#
# Set before inclusion: IM_CROSS_EMULATOR (a list), IM_CROSS_PROGRAM,
# IM_CROSS_WORKDIR.
execute_process(
  COMMAND ${IM_CROSS_EMULATOR} ${IM_CROSS_PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${IM_CROSS_WORKDIR}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  add_test(list_cross_tests ${IM_CROSS_EMULATOR} ${IM_CROSS_PROGRAM} --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  # Suites start a line and end with a dot; their cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite ${CMAKE_MATCH_1})
    add_test(${suite} ${IM_CROSS_EMULATOR} ${IM_CROSS_PROGRAM} --gtest_filter=${suite}.*)
    set_tests_properties(${suite} PROPERTIES WORKING_DIRECTORY ${IM_CROSS_WORKDIR}
      ENVIRONMENT "LP_NUM_THREADS=2;IM_UNDER_EMULATOR=1")
  endif()
endforeach()
