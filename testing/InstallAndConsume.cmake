# Installs the build into a scratch prefix, then configures, builds and runs a small host
# project that finds the libraries with find_package(Myrel).
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/build" -G Ninja
  "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "configuring the host project failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "building the host project failed: ${result}")
endif()
execute_process(COMMAND "${WORK_DIR}/build/host" RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(result OR NOT output STREQUAL "0xCA6598D0\n")
  message(FATAL_ERROR "the host project printed '${output}' (exit ${result})")
endif()
