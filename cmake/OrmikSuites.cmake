# Run by ctest when it reads the tests (see ormik_test): lists the tests of
# one GoogleTest executable and adds a ctest test for each suite, which runs
# the suite's tests in one process. Set by the including file: ormik_exe,
# ormik_labels, ormik_out.
if(NOT EXISTS "${ormik_exe}")
  # Not built: a test that fails and says so.
  get_filename_component(name "${ormik_exe}" NAME)
  add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${ormik_out}" OR "${ormik_exe}" IS_NEWER_THAN "${ormik_out}")
  execute_process(COMMAND "${ormik_exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ormik_exe} failed (${result}):\n${listing}${errors}")
  endif()
  # A suite's line is its name and a dot; its tests follow, indented. A
  # disabled test is added alone as a disabled ctest test, so that it shows
  # as not run.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(text "set(ormik_suites)\n")
  set(suite "")
  set(count 0)
  foreach(line IN LISTS lines ITEMS "")
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^  ([^ ]+)$")
      set(test "${suite}.${CMAKE_MATCH_1}")
      if(test MATCHES "(^|/|\\.)DISABLED_")
        string(REGEX REPLACE "(^|/|\\.)DISABLED_" "\\1" name "${test}")
        string(APPEND text "add_test([==[${name}]==] [==[${ormik_exe}]==] [==[--gtest_filter=${test}]==]"
          " --gtest_also_run_disabled_tests)\n"
          "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE LABELS [==[${ormik_labels}]==])\n")
      else()
        math(EXPR count "${count} + 1")
      endif()
      continue()
    endif()
    if(count GREATER 0)
      # Suites with more tests start first.
      string(APPEND text "list(APPEND ormik_suites [==[${suite}]==])\n"
        "add_test([==[${suite}]==] [==[${ormik_exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${ormik_labels}]==] COST ${count}"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endif()
    set(count 0)
    set(suite "")
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${ormik_out}" "${text}")
endif()
include("${ormik_out}")
# ctest names a test by its suite alone, so a suite is in one executable.
get_property(seen GLOBAL PROPERTY ormik_suites_seen)
foreach(suite IN LISTS ormik_suites)
  list(FIND seen "${suite}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "Test suite ${suite} is also in another test executable: rename one")
  endif()
endforeach()
set_property(GLOBAL APPEND PROPERTY ormik_suites_seen ${ormik_suites})
