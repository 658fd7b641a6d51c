# A kill leaves nothing behind that lasts: writes killed part-way leave the old output or the whole
# new one, never half a file or half a folder, and the next write removes their temporaries.
add_test(NAME cli.killed_writes
  COMMAND ${CMAKE_COMMAND} "-DMYREL=$<TARGET_FILE:myrel>" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/cli-killed"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/KilledWrites.cmake)
