# Included by CTest (see RuxGtest.cmake): makes the CTest entries of one test program from the
# list of its tests written after its link.
#
#   <program>.shard<i>of<n>    the tests not marked "Isolated", spread over n processes
#   <Suite>.<test>             each test of a suite whose name ends in "Isolated", alone

macro(_rux_gtest_properties test cost env)
  set_tests_properties("${test}" PROPERTIES COST ${cost} ENVIRONMENT "${env}" LABELS "${ARG_LABELS}")
  if(ARG_ENVMOD)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "${ARG_ENVMOD}")
  endif()
  if(ARG_LOCK)
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${ARG_LOCK}")
  endif()
endmacro()

function(rux_gtest_entries)
  cmake_parse_arguments(ARG "" "NAME;EXE;LIST;TESTS_PER_SHARD;MAX_SHARDS;SEED" "ENV;ENVMOD;LOCK;LABELS" ${ARGN})
  if(NOT EXISTS "${ARG_LIST}")
    add_test(${ARG_NAME}_NOT_BUILT "${ARG_NAME}_NOT_BUILT")
    return()
  endif()

  # The list: "Suite." lines, each followed by its "  test" lines; parameterised names carry a
  # comment after "#".
  file(STRINGS "${ARG_LIST}" _lines)
  set(_count 0)
  set(_isolated "")
  set(_suite "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE " *#.*" "" _line "${_line}")
    if(_line MATCHES "^  +(.+)$")
      set(_test "${CMAKE_MATCH_1}")
      if(_suite MATCHES "Isolated(/[0-9]+)?$")
        if(NOT _test MATCHES "^DISABLED_")
          list(APPEND _isolated "${_suite}.${_test}")
        endif()
      else()
        math(EXPR _count "${_count} + 1")
      endif()
    elseif(_line MATCHES "^([^ ].*)\\.$")
      set(_suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # Only what gtest prints for failures (with each failing test's own output) and the summary.
  set(_env GTEST_BRIEF=1 ${ARG_ENV})
  if(_count GREATER 0)
    math(EXPR _shards "(${_count} + ${ARG_TESTS_PER_SHARD} - 1) / ${ARG_TESTS_PER_SHARD}")
    if(_shards GREATER ARG_MAX_SHARDS)
      set(_shards ${ARG_MAX_SHARDS})
    endif()
    math(EXPR _cost "${_count} / ${_shards}")
    math(EXPR _last "${_shards} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _n "${_i} + 1")
      set(_name "${ARG_NAME}.shard${_n}of${_shards}")
      add_test("${_name}" "${ARG_EXE}" "--gtest_filter=-*Isolated.*:*Isolated/*" --gtest_shuffle
               "--gtest_random_seed=${ARG_SEED}")
      _rux_gtest_properties("${_name}" ${_cost} "${_env};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  endif()
  foreach(_test IN LISTS _isolated)
    add_test("${_test}" "${ARG_EXE}" "--gtest_filter=${_test}")
    _rux_gtest_properties("${_test}" 1 "${_env}")
    set_tests_properties("${_test}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endforeach()
endfunction()
