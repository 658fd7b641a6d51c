# Kills writes part-way, at a few moments from before the first byte to after the last, and fails
# unless every output is then the old one or the whole new one, and the next write to the same
# output leaves no temporary file or folder behind.
#   MYREL  the program
#   WORK   an empty folder to work in
set(S "${WORK}/sample")
set(failed "")

function(run)
  execute_process(COMMAND "${MYREL}" ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "myrel ${ARGN}: exit ${status}: ${err}")
  endif()
endfunction()

# --foreground: timeout kills myrel alone and collects it, rather than its whole process group.
function(killed_after delay)
  execute_process(COMMAND timeout --foreground -s KILL ${delay} "${MYREL}" ${ARGN} OUTPUT_QUIET ERROR_QUIET)
endfunction()

function(same_file a b out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(differ)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# True when folders A and B hold the same files with the same bytes.
function(same_folder a b out)
  execute_process(COMMAND diff -r "${a}" "${b}" RESULT_VARIABLE differ OUTPUT_QUIET ERROR_QUIET)
  if(differ)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(require_no_temporaries folder what)
  file(GLOB left RELATIVE "${folder}" "${folder}/.*")
  if(left)
    set(failed "${failed}${what}: temporaries remain: ${left}\n" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run(sample "${S}" --scale 64)

# A file: `big repack` over an existing output of other bytes.
set(old "${S}/level.wad")
set(out "${WORK}/out.big")
run(big repack "${S}/textures.big" "${WORK}/expected.big")
foreach(delay 0.001 0.003 0.006 0.01 0.015 0.02 0.03 0.05 0.1)
  file(COPY_FILE "${old}" "${out}")
  killed_after(${delay} big repack "${S}/textures.big" "${out}")
  same_file("${out}" "${old}" is_old)
  same_file("${out}" "${WORK}/expected.big" is_new)
  if(NOT is_old AND NOT is_new)
    string(APPEND failed "repack killed after ${delay} s: the output is neither the old file nor the new one\n")
  endif()
  run(big repack "${S}/textures.big" "${out}")
  same_file("${out}" "${WORK}/expected.big" is_new)
  if(NOT is_new)
    string(APPEND failed "repack after a kill after ${delay} s: the output is not the new file\n")
  endif()
  require_no_temporaries("${WORK}" "repack after a kill after ${delay} s")
endforeach()

# A folder: `big extract` into a new folder, which is then missing or whole.
set(dir "${WORK}/extracted")
run(big extract "${S}/textures.big" "${WORK}/expected")
foreach(delay 0.005 0.03 0.08 0.15 0.3)
  file(REMOVE_RECURSE "${dir}")
  killed_after(${delay} big extract "${S}/textures.big" "${dir}")
  if(EXISTS "${dir}")
    same_folder("${dir}" "${WORK}/expected" whole)
    if(NOT whole)
      string(APPEND failed "extract killed after ${delay} s: a half folder is left\n")
    endif()
  endif()
  run(big extract "${S}/textures.big" "${dir}")
  same_folder("${dir}" "${WORK}/expected" whole)
  if(NOT whole)
    string(APPEND failed "extract after a kill after ${delay} s: the folder is not whole\n")
  endif()
  require_no_temporaries("${WORK}" "extract after a kill after ${delay} s")
endforeach()

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
