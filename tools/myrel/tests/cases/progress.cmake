# Progress on a terminal: drawn on stderr only, rewritten in place, taken away before anything
# else is written and at the end; what the verbs print is the same as without a terminal. The
# terminal is made by `script` (util-linux); without it these cases are left out.
find_program(MYREL_SCRIPT script)
if(MYREL_SCRIPT)
  set(progress_work "${CMAKE_CURRENT_BINARY_DIR}/cli-progress")
  set(P "${progress_work}/sample")
  set(small "${CMAKE_CURRENT_BINARY_DIR}/cli-sample/first")  # the sample of sample.cmake
  # Large enough that dump takes some tenths of a second and draws its progress; the verbs that
  # write thousands of files run on the small sample of sample.cmake, to keep the cases quick.
  myrel_cli_case(progress_sample EXIT 0 ARGS sample ${P} --scale 1024)
  set_tests_properties(cli.progress_sample PROPERTIES FIXTURES_SETUP progress_sample)

  # myrel_on_terminal(NAME [BOTH] [DRAWN] ARGS args...): see tests/OnTerminal.cmake.
  function(myrel_on_terminal name)
    cmake_parse_arguments(ARG "BOTH;DRAWN" "" "ARGS" ${ARGN})
    add_test(NAME cli.progress_${name}
      COMMAND ${CMAKE_COMMAND} "-DSCRIPT=${MYREL_SCRIPT}" "-DMYREL=$<TARGET_FILE:myrel>"
        "-DWORK=${progress_work}/${name}" "-DARGS=${ARG_ARGS}" "-DBOTH=${ARG_BOTH}" "-DDRAWN=${ARG_DRAWN}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/OnTerminal.cmake)
    set_tests_properties(cli.progress_${name} PROPERTIES FIXTURES_REQUIRED "progress_sample;sample")
    file(MAKE_DIRECTORY "${progress_work}/${name}")
  endfunction()

  myrel_on_terminal(big_extract ARGS big extract ${small}/text.big @OUT@)
  myrel_on_terminal(gamebin_extract ARGS gamebin extract ${small}/game.bin --names ${small}/names.bin @OUT@)
  myrel_on_terminal(texture_export_all ARGS texture export-all ${small}/textures.big @OUT@)
  # dump prints each record as it decodes it: the records and the progress share the terminal.
  myrel_on_terminal(gamebin_dump BOTH DRAWN ARGS gamebin dump ${P}/game.bin --names ${P}/names.bin --defs ${P}/definitions.xml)
endif()
