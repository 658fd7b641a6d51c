# The archives the model cases read, written by a small program before those cases run.
include_guard(GLOBAL)

myrel_cli_fixture(myrel_models myrel_model_fixtures ${CMAKE_CURRENT_LIST_DIR}/ModelFixtures.cpp LIBS MyrelContentManagement)
set(MODEL_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/myrel_models")
# Cases write their outputs here; the fixture program empties it first.
set(MODEL_OUT "${MODEL_FIXTURES}/out")

function(myrel_model_case name)
  myrel_fixture_case(myrel_models ${name} ${ARGN})
endfunction()
