# The files the names and gamebin cases read, written by a small program before those cases run.
include_guard(GLOBAL)

myrel_cli_fixture(myrel_databases myrel_database_fixtures ${CMAKE_CURRENT_LIST_DIR}/DatabaseFixtures.cpp LIBS ZLIB::ZLIB)
set(DB_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/myrel_databases")
# Cases write their outputs here; the fixture program empties it first.
set(DB_OUT "${DB_FIXTURES}/out")

function(myrel_database_case name)
  myrel_fixture_case(myrel_databases ${name} ${ARGN})
endfunction()
