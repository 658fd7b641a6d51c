# The archives the model cases read, written by a small program before those cases run.
include_guard(GLOBAL)

add_executable(myrel_model_fixtures ${CMAKE_CURRENT_LIST_DIR}/ModelFixtures.cpp)
target_link_libraries(myrel_model_fixtures PRIVATE MyrelContentManagement MyrelTesting)
myrel_set_warnings(myrel_model_fixtures)

set(MODEL_FIXTURES "${CMAKE_CURRENT_BINARY_DIR}/model-fixtures")
# Cases write their outputs here; the fixture program empties it first.
set(MODEL_OUT "${MODEL_FIXTURES}/out")
add_test(NAME cli.model_fixtures COMMAND myrel_model_fixtures "${MODEL_FIXTURES}")
set_tests_properties(cli.model_fixtures PROPERTIES FIXTURES_SETUP myrel_models)

# A case over the fixture archives. REQUIRES and SETUP name a further fixture each, for cases that
# read what an earlier case wrote.
function(myrel_model_case name)
  cmake_parse_arguments(MC "" "REQUIRES;SETUP" "" ${ARGN})
  myrel_cli_case(${name} ${MC_UNPARSED_ARGUMENTS})
  set_tests_properties(cli.${name} PROPERTIES FIXTURES_REQUIRED "myrel_models;${MC_REQUIRES}")
  if(MC_SETUP)
    set_tests_properties(cli.${name} PROPERTIES FIXTURES_SETUP "${MC_SETUP}")
  endif()
endfunction()
