# Runs one writing verb with its output spelled as one of its inputs, in every spelling, and fails
# unless each run is refused (exit 1, one line "myrel: refusing to write ...") and leaves the
# working folder exactly as it was: the input byte for byte, no output and no temporary file.
#   MYREL   the program
#   BASE    a folder of inputs (copied to WORK first)
#   WORK    the folder the verb runs in
#   INPUT   the input, relative to WORK
#   INSIDE  for an input folder: the name of the output inside it (empty for an input file)
#   ARGS    the verb's arguments, relative to WORK, with @OUT@ for the output
file(REMOVE_RECURSE "${WORK}")
file(COPY "${BASE}/" DESTINATION "${WORK}")

# The spellings of the output: the input's own path, with "./", through a symbolic link, and (for
# a file) through a hard link or (for a folder) as an absolute path.
if(INSIDE STREQUAL "")
  file(CREATE_LINK "${INPUT}" "${WORK}/symlink-${INPUT}" SYMBOLIC)
  file(CREATE_LINK "${WORK}/${INPUT}" "${WORK}/hardlink-${INPUT}")
  set(spellings "${INPUT}" "./${INPUT}" "symlink-${INPUT}" "hardlink-${INPUT}")
else()
  file(CREATE_LINK "${INPUT}" "${WORK}/symlink-${INPUT}" SYMBOLIC)
  set(spellings "${INPUT}/${INSIDE}" "./${INPUT}/${INSIDE}" "symlink-${INPUT}/${INSIDE}" "${WORK}/${INPUT}/${INSIDE}")
endif()

function(listing out)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${WORK}" "${WORK}/*" "${WORK}/.*")
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()
listing(before)

set(failed "")
foreach(spelling IN LISTS spellings)
  string(REPLACE "@OUT@" "${spelling}" args "${ARGS}")
  execute_process(COMMAND "${MYREL}" ${args} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
  if(NOT status STREQUAL "1" OR NOT err MATCHES "^myrel: refusing to write [^\n]+: it (is|lies inside) [^\n]+\n$")
    string(APPEND failed "myrel ${args}\n  exit ${status}, stderr: ${err}\n")
  endif()
  listing(after)
  if(NOT after STREQUAL before)
    string(APPEND failed "myrel ${args}\n  changed the folder: ${after}\n")
  endif()
  execute_process(COMMAND diff -r -x "symlink-*" -x "hardlink-*" "${BASE}" "${WORK}" RESULT_VARIABLE differ
    OUTPUT_VARIABLE changes ERROR_VARIABLE changes)
  if(differ)
    string(APPEND failed "myrel ${args}\n  changed the inputs: ${changes}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
