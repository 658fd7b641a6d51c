# The archives the text and shader cases read, written by a small program before those cases run.
include_guard(GLOBAL)

add_executable(myrel_text_fixtures ${CMAKE_CURRENT_LIST_DIR}/TextFixtures.cpp)
target_link_libraries(myrel_text_fixtures PRIVATE MyrelTesting)
myrel_set_warnings(myrel_text_fixtures)

set(TEXT_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/text-fixtures")
# Cases write their outputs here; the fixture program empties it first.
set(TEXT_OUT "${TEXT_FIXTURES}/out")
add_test(NAME cli.text_fixtures COMMAND myrel_text_fixtures "${TEXT_FIXTURES}")
set_tests_properties(cli.text_fixtures PROPERTIES FIXTURES_SETUP myrel_text_archives)

# A case over the fixture files. REQUIRES and SETUP name a further fixture each, for cases that read
# what an earlier case wrote.
function(myrel_text_case name)
  cmake_parse_arguments(TC "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${TC_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "myrel_text_archives;${TC_REQUIRES}")
  if(TC_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP "${TC_SETUP}")
  endif()
endfunction()
