# The files the gamebin show, dump, set and definitions cases read, written by a small program
# before those cases run.
include_guard(GLOBAL)

myrel_cli_fixture(myrel_records myrel_record_fixtures ${CMAKE_CURRENT_LIST_DIR}/RecordFixtures.cpp LIBS MyrelArchives ZLIB::ZLIB)
set(REC_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/myrel_records")
# Cases write their outputs here; the fixture program empties it first.
set(REC_OUT "${REC_FIXTURES}/out")

function(myrel_record_case name)
  myrel_fixture_case(myrel_records ${name} ${ARGN})
endfunction()
