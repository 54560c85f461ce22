# Run after a test program is linked (cmake -D EXE=<program> -D OUT=<file> -P RuxGtestList.cmake):
# writes the program's list of tests for RuxGtestEntries.cmake. A program that cannot list its
# tests fails the build, with what it printed.
unset(ENV{DISPLAY})
unset(ENV{GTEST_FILTER})
unset(ENV{GTEST_TOTAL_SHARDS})
unset(ENV{GTEST_SHARD_INDEX})
execute_process(
  COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _err
  RESULT_VARIABLE _rc
  TIMEOUT 120)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
endif()
file(WRITE "${OUT}.tmp" "${_out}")
file(RENAME "${OUT}.tmp" "${OUT}")
