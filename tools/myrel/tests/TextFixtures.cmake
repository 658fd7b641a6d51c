# The archives the text and shader cases read, written by a small program before those cases run.
include_guard(GLOBAL)

myrel_cli_fixture(myrel_text_archives myrel_text_fixtures ${CMAKE_CURRENT_LIST_DIR}/TextFixtures.cpp)
set(TEXT_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/myrel_text_archives")
# Cases write their outputs here; the fixture program empties it first.
set(TEXT_OUT "${TEXT_FIXTURES}/out")

function(myrel_text_case name)
  myrel_fixture_case(myrel_text_archives ${name} ${ARGN})
endfunction()
