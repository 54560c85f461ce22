# Registers a GoogleTest program with CTest.
#
# A test program runs whole, its tests spread over a few processes ("shards", gtest's own
# GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX) in shuffled order, so that a test which only passes
# after, or only before, some other test is found. Start-up is paid once per shard, not once
# per test.
#
# A test that needs a process of its own (it watches start-up state, or leaves the process in
# a state no later test may see) says so by its suite name: a suite whose name ends in
# "Isolated" (e.g. `TEST(StartupIsolated, ...)`) runs each of its tests in a process of its own,
# and the shards leave it out.
#
# The programs' tests are listed right after each link (one cheap run with --gtest_list_tests),
# and CTest makes its entries from that list, so new test files and new tests need nothing here.
#
#   rux_add_gtest(<target> [DISPLAY <display>] [LABELS <label>...] [TESTS_PER_SHARD <n>]
#                 [ENVIRONMENT <name=value>...] [FAIL_REGEX <regex>])
#
# DISPLAY runs the program with that X display, one display program at a time (they share the
# keyboard focus of the one test display) and in one shard; without it the program gets no
# display at all. TESTS_PER_SHARD sets how many tests a shard gets before another is added
# (default RUX_TESTS_PER_SHARD) for programs whose tests are unusually slow or quick.
# ENVIRONMENT sets variables for this program's processes only; output matching FAIL_REGEX fails
# a process whatever its status.

set(RUX_TESTS_PER_SHARD 40 CACHE STRING "Tests per process of a test program before another shard is added")
set(RUX_TEST_MAX_SHARDS 8 CACHE STRING "Most shards of one test program")
set(RUX_TEST_SEED 1 CACHE STRING "Seed of the shuffled test order (0: another on every run)")

set(_RUX_GTEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(rux_add_gtest target)
  cmake_parse_arguments(ARG "" "DISPLAY;TESTS_PER_SHARD;FAIL_REGEX" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TESTS_PER_SHARD)
    set(ARG_TESTS_PER_SHARD ${RUX_TESTS_PER_SHARD})
  endif()
  # A test process starts faster when the program needs no relocation at load
  # (a position-independent test program with the whole runtime and the sanitizers in it
  # carries millions of them).
  target_link_options(${target} PRIVATE -no-pie)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}.tests.txt)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${_list}
            -P ${_RUX_GTEST_DIR}/RuxGtestList.cmake
    BYPRODUCTS ${_list}
    VERBATIM)

  set(_LABELS ${ARG_LABELS})
  if(ARG_DISPLAY)
    set(_ENV "DISPLAY=${ARG_DISPLAY}")
    set(_ENVMOD "")
    set(_LOCK test_display)
    set(_max 1)
  else()
    # No display at all: an empty DISPLAY still lets the X library try the first display.
    set(_ENV "")
    set(_ENVMOD "DISPLAY=unset:")
    set(_LOCK "")
    set(_max ${RUX_TEST_MAX_SHARDS})
  endif()

  list(APPEND _ENV ${ARG_ENVIRONMENT})
  set(_FAIL ${ARG_FAIL_REGEX})

  set(_args "NAME ${target}\n  EXE [==[$<TARGET_FILE:${target}>]==]\n  LIST [==[${_list}]==]\n")
  string(APPEND _args "  TESTS_PER_SHARD ${ARG_TESTS_PER_SHARD}\n  MAX_SHARDS ${_max}\n  SEED ${RUX_TEST_SEED}\n")
  foreach(_key ENV ENVMOD LOCK LABELS FAIL)
    foreach(_value IN LISTS _${_key})
      string(APPEND _args "  ${_key} [==[${_value}]==]\n")
    endforeach()
  endforeach()
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}.ctest.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
    "include([==[${_RUX_GTEST_DIR}/RuxGtestEntries.cmake]==])\nrux_gtest_entries(\n  ${_args})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
