# tarsic_library(NAME DIR LINKS...): a shared library built from every .cpp under DIR,
# leaving out the tests/ folders. Modules add files, never edit this list.
function(tarsic_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/bench/")
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:include/tarsic/${name}>)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
  # Static libraries linked in (SQLiteCpp) keep their symbols to the library: a host or plugin
  # with its own copy is never bound to the SDK's, nor the SDK to its.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()

# tarsic_tests(LIB LINKS...): one GoogleTest program per *_test.cpp in any tests/ folder
# at any depth under the current directory, named after the file; each is registered with ctest.
function(tarsic_tests lib)
  if(NOT TARSIC_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(FILTER tests INCLUDE REGEX "/tests/[^/]*_test\\.cpp$")
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${lib}_${test_name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${lib} ${ARG_LINKS} tarsic_test_support
                          GTest::gtest GTest::gmock GTest::gtest_main)
    # A test program's own code sets up cases and waits on the SDK; unoptimised, it builds in a
    # third of the time. What it tests, the libraries and the test support, keeps the build's
    # flags.
    target_compile_options(${target} PRIVATE -O0)
    # A parameterised case is named by gtest's name alone: the print of its parameter (a byte
    # dump with heap addresses for a record without a printer) would change from build to build.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ENVIRONMENT "TARSIC_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
