# Read by ctest when it starts (the test folder's TEST_INCLUDE_FILES; see pelmar_tests in
# Library.cmake): one test per GoogleTest suite of the program PELMAR_TESTS_PROGRAM, run as
# `program --gtest_filter=Suite.* --pelmar_test_time_limit=LIMIT` in PELMAR_TESTS_DIR, counted
# as PELMAR_TESTS_PROCESSORS of ctest's parallel jobs.
# The suites are listed again only when the program is newer than the last list.
if(NOT EXISTS "${PELMAR_TESTS_PROGRAM}")
  add_test("${PELMAR_TESTS_NAME}_NOT_BUILT" "${PELMAR_TESTS_NAME}_NOT_BUILT")
  return()
endif()
set(pelmar_list "${PELMAR_TESTS_DIR}/${PELMAR_TESTS_NAME}_suites.cmake")
if(NOT PELMAR_TESTS_PROCESSORS)
  set(PELMAR_TESTS_PROCESSORS 1)
endif()
if(NOT EXISTS "${pelmar_list}" OR "${PELMAR_TESTS_PROGRAM}" IS_NEWER_THAN "${pelmar_list}" OR
   "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${pelmar_list}" OR
   "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${pelmar_list}")
  execute_process(COMMAND "${PELMAR_TESTS_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${PELMAR_TESTS_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE pelmar_output ERROR_VARIABLE pelmar_errors
                  RESULT_VARIABLE pelmar_result)
  if(NOT pelmar_result EQUAL 0)
    message(FATAL_ERROR "${PELMAR_TESTS_PROGRAM} --gtest_list_tests failed (${pelmar_result}):\n"
                        "${pelmar_output}${pelmar_errors}")
  endif()
  # Suites stand at the line's start ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."), their
  # tests indented under them.
  string(REPLACE ";" "," pelmar_output "${pelmar_output}")
  string(REGEX MATCHALL "[^\n]+" pelmar_lines "${pelmar_output}")
  set(pelmar_suites)
  set(pelmar_suite "")
  foreach(pelmar_line IN LISTS pelmar_lines)
    if(pelmar_line MATCHES "^([^ #][^ ]*)\\.(  #.*)?$")
      set(pelmar_suite "${CMAKE_MATCH_1}")
      if(pelmar_suite MATCHES "^DISABLED_")
        set(pelmar_suite "")
      else()
        list(APPEND pelmar_suites "${pelmar_suite}")
        set("pelmar_count_${pelmar_suite}" 0)
      endif()
    elseif(pelmar_suite AND pelmar_line MATCHES "^  ([^ ]+)" AND
           NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR "pelmar_count_${pelmar_suite}" "${pelmar_count_${pelmar_suite}} + 1")
    endif()
  endforeach()
  set(pelmar_text "")
  foreach(pelmar_suite IN LISTS pelmar_suites)
    set(pelmar_count "${pelmar_count_${pelmar_suite}}")
    if(pelmar_count EQUAL 0)
      continue()
    endif()
    math(EXPR pelmar_timeout "${PELMAR_TESTS_LIMIT} * ${pelmar_count}")
    string(APPEND pelmar_text
      "add_test([==[${pelmar_suite}]==] [==[${PELMAR_TESTS_PROGRAM}]==] "
      "[==[--gtest_filter=${pelmar_suite}.*]==] --pelmar_test_time_limit=${PELMAR_TESTS_LIMIT})\n"
      "set_tests_properties([==[${pelmar_suite}]==] PROPERTIES "
      "WORKING_DIRECTORY [==[${PELMAR_TESTS_DIR}]==] TIMEOUT ${pelmar_timeout} "
      "PROCESSORS ${PELMAR_TESTS_PROCESSORS} "
      "LABELS [==[${PELMAR_TESTS_NAME}]==])\n")
  endforeach()
  file(WRITE "${pelmar_list}" "${pelmar_text}")
endif()
include("${pelmar_list}")
