# Compiler settings shared by every target of the project.
function(myrel_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  # GCC 12 reports impossible overlaps in inlined std::string concatenation at -O3 (GCC bug
  # 105329); the warning says nothing about our code there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(MYREL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(MYREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(MYREL_BUILD_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A library is the union of its folders under myrel/ and their internal/ subfolders: every .cpp
# but the *_test.cpp files, which go into the library's test program. New files are picked up
# without editing this list.
#
# The sources are compiled once, with hidden symbols, into ${name}Objects, and linked twice:
#   ${name}        the shared library that is installed; it exports only what the public
#                  headers mark with the library's API macro (see ArchivesExport.h);
#   ${name}Static  the same objects as a static library, for the unit tests, fuzzers and
#                  benchmarks, which also reach the classes of internal/ headers.
# Hosts (the myrel command line, an installed host) link the shared library only.
#
# PUBLIC_LIBS names the libraries the public headers need: our own (whose Static variant the
# Static library links) and outside ones such as Qt. QT runs Qt's meta-object compiler over the
# sources; TEST_ENVIRONMENT NAME=VALUE sets one more variable in the environment of the unit tests.
function(myrel_add_library name)
  cmake_parse_arguments(ARG "QT" "EXPORT_NAME;TEST_ENVIRONMENT" "FOLDERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(own_public_libs)
  set(outside_public_libs)
  foreach(lib IN LISTS ARG_PUBLIC_LIBS)
    if(lib MATCHES "^Myrel")
      list(APPEND own_public_libs ${lib})
    else()
      list(APPEND outside_public_libs ${lib})
    endif()
  endforeach()
  set(sources)
  set(tests)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/myrel/${folder}/*.cpp"
      "${PROJECT_SOURCE_DIR}/myrel/${folder}/internal/*.cpp")
    foreach(file IN LISTS found)
      if(file MATCHES "_test\\.cpp$")
        list(APPEND tests "${file}")
      else()
        list(APPEND sources "${file}")
      endif()
    endforeach()
  endforeach()

  add_library(${name}Objects OBJECT ${sources})
  set_target_properties(${name}Objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Calls inside the library may be inlined: nothing replaces its exported functions at load time.
  target_compile_options(${name}Objects PRIVATE -fno-semantic-interposition)
  target_include_directories(${name}Objects PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name}Objects PRIVATE ${outside_public_libs} ${ARG_PRIVATE_LIBS})
  if(ARG_QT)
    set_target_properties(${name}Objects PROPERTIES AUTOMOC ON)
  endif()
  myrel_set_warnings(${name}Objects)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}Objects>)
  add_library(Myrel::${ARG_EXPORT_NAME} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    EXPORT_NAME ${ARG_EXPORT_NAME}
    LINKER_LANGUAGE CXX
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # An installed library finds the libraries it links beside it, also when the host's own
    # search path names only the library it uses directly (a RUNPATH serves direct needs only).
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})

  set(static_public_libs ${outside_public_libs})
  foreach(lib IN LISTS own_public_libs)
    list(APPEND static_public_libs ${lib}Static)
  endforeach()
  add_library(${name}Static STATIC $<TARGET_OBJECTS:${name}Objects>)
  set_target_properties(${name}Static PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name}Static PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name}Static PUBLIC ${static_public_libs} ${ARG_PRIVATE_LIBS})

  if(BUILD_TESTING AND tests)
    find_package(GTest REQUIRED)
    add_executable(${name}Tests ${tests})
    target_link_libraries(${name}Tests PRIVATE ${name}Static MyrelTesting GTest::gmock GTest::gtest_main)
    if(ARG_QT)
      set_target_properties(${name}Tests PROPERTIES AUTOMOC ON)
    endif()
    myrel_set_warnings(${name}Tests)
    include(GoogleTest)
    # (A second variable goes in as a modification: the properties are a list, and a list of two
    # variables in ENVIRONMENT would be split apart.)
    set(more_environment)
    if(ARG_TEST_ENVIRONMENT)
      string(REGEX REPLACE "^([^=]+)=" "\\1=set:" modification "${ARG_TEST_ENVIRONMENT}")
      set(more_environment ENVIRONMENT_MODIFICATION "${modification}")
    endif()
    gtest_discover_tests(${name}Tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LC_ALL=C" ${more_environment})
  endif()
endfunction()
