# The files the gamebin show, dump, set and definitions cases read, written by a small program
# before those cases run.
include_guard(GLOBAL)

add_executable(myrel_record_fixtures ${CMAKE_CURRENT_LIST_DIR}/RecordFixtures.cpp)
target_link_libraries(myrel_record_fixtures PRIVATE MyrelArchives MyrelTesting ZLIB::ZLIB)
myrel_set_warnings(myrel_record_fixtures)

set(REC_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/record-fixtures")
# Cases write their outputs here; the fixture program empties it first.
set(REC_OUT "${REC_FIXTURES}/out")
add_test(NAME cli.record_fixtures COMMAND myrel_record_fixtures "${REC_FIXTURES}")
set_tests_properties(cli.record_fixtures PROPERTIES FIXTURES_SETUP myrel_records)

# A case over the fixture files. REQUIRES and SETUP name a further fixture each, for cases that read
# what an earlier case wrote.
function(myrel_record_case name)
  cmake_parse_arguments(REC "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${REC_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "myrel_records;${REC_REQUIRES}")
  if(REC_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP "${REC_SETUP}")
  endif()
endfunction()
