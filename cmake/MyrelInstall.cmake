# Installation: the libraries, their headers and a CMake package, so that a host can
#   find_package(Myrel) and link Myrel::Archives / Myrel::ContentManagement, and
#   find_package(Myrel COMPONENTS Editor) for Myrel::Editor as well. The editor has an export set
# of its own, read only when the component is asked for, so that other hosts need no Qt.
include(CMakePackageConfigHelpers)

install(TARGETS MyrelArchives MyrelContentManagement EXPORT MyrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The public headers only: what lies in internal/ folders is not interface.
install(DIRECTORY myrel/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/myrel
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE)
install(EXPORT MyrelTargets NAMESPACE Myrel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Myrel)
if(TARGET MyrelEditor)
  install(TARGETS MyrelEditor EXPORT MyrelEditorTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT MyrelEditorTargets NAMESPACE Myrel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Myrel)
endif()

configure_package_config_file(cmake/MyrelConfig.cmake.in
  "${PROJECT_BINARY_DIR}/MyrelConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Myrel)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/MyrelConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/MyrelConfig.cmake" "${PROJECT_BINARY_DIR}/MyrelConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Myrel)
