# Runs in ctest after the stress program's tests were discovered and gives
# them their labels. gtest_discover_tests flattens a list-valued property
# (LABELS "stress;tsan" arrived as "stress"), so ctest -L tsan skipped the
# stress run; a plain set_tests_properties here keeps the list.
if(DEFINED im_stress_TESTS)
  set_tests_properties(${im_stress_TESTS} PROPERTIES LABELS "stress;tsan")
endif()
