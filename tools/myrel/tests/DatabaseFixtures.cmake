# The files the names and gamebin cases read, written by a small program before those cases run.
include_guard(GLOBAL)

add_executable(myrel_database_fixtures ${CMAKE_CURRENT_LIST_DIR}/DatabaseFixtures.cpp)
target_link_libraries(myrel_database_fixtures PRIVATE MyrelTesting ZLIB::ZLIB)
myrel_set_warnings(myrel_database_fixtures)

set(DB_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/database-fixtures")
# Cases write their outputs here; the fixture program empties it first.
set(DB_OUT "${DB_FIXTURES}/out")
add_test(NAME cli.database_fixtures COMMAND myrel_database_fixtures "${DB_FIXTURES}")
set_tests_properties(cli.database_fixtures PROPERTIES FIXTURES_SETUP myrel_databases)

# A case over the fixture files. REQUIRES and SETUP name a further fixture each, for cases that read
# what an earlier case wrote.
function(myrel_database_case name)
  cmake_parse_arguments(DB "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${DB_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "myrel_databases;${DB_REQUIRES}")
  if(DB_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP "${DB_SETUP}")
  endif()
endfunction()
