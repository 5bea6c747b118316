# tarsic_library(NAME LINKS... PRIVATE_LINKS... BUILD_INCLUDES...): a shared library built from
# every .cpp under DIR, leaving out the tests/ folders. Modules add files, never edit this list.
#
# The code is compiled once and linked twice. NAME is the shipped library: its test hooks
# (common/ownthreads/testhooks.h) are bound to hidden definitions that do nothing, so neither a
# host nor anything else can reach them. NAME_testhooks, for builds with tests, is the same code
# for the test programs: the same file and so-name in lib/testhooks/, whose weak hook references
# the test hook library's definitions take, and which names itself a test copy
# (testhookspresent.cpp) so that a hook set where the other copy was loaded fails. A program
# links one copy or the other, never both.
function(tarsic_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;BUILD_INCLUDES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/bench/")
  list(FILTER sources EXCLUDE REGEX "/testhooks(absent|present)\\.cpp$")
  add_library(${name}_objects OBJECT ${sources})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_BUILD_INCLUDES})
  target_link_libraries(${name}_objects PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})

  if(NOT TARGET tarsic_testhooks_absent)
    add_library(tarsic_testhooks_absent OBJECT
                ${PROJECT_SOURCE_DIR}/src/libs/common/ownthreads/testhooksabsent.cpp)
    set_target_properties(tarsic_testhooks_absent PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(tarsic_testhooks_absent PRIVATE ${PROJECT_SOURCE_DIR}/src/libs/common)
  endif()

  set(variants ${name})
  if(TARSIC_BUILD_TESTS)
    list(APPEND variants ${name}_testhooks)
  endif()
  foreach(variant ${variants})
    if(variant STREQUAL name)
      add_library(${variant} SHARED $<TARGET_OBJECTS:${name}_objects>
                  $<TARGET_OBJECTS:tarsic_testhooks_absent>)
      set(links ${ARG_LINKS})
    else()
      add_library(${variant} SHARED $<TARGET_OBJECTS:${name}_objects>
                  ${PROJECT_SOURCE_DIR}/src/libs/common/ownthreads/testhookspresent.cpp)
      target_compile_definitions(${variant} PRIVATE TARSIC_TESTHOOKS_LIBRARY=${name})
      set_target_properties(${variant} PROPERTIES OUTPUT_NAME ${name}
                            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/testhooks)
      # The test copy of a library links the test copies of the SDK's other libraries.
      set(links "")
      foreach(link ${ARG_LINKS})
        if(TARGET ${link}_testhooks)
          list(APPEND links ${link}_testhooks)
        else()
          list(APPEND links ${link})
        endif()
      endforeach()
    endif()
    target_include_directories(${variant} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
                               $<INSTALL_INTERFACE:include/tarsic/${name}>)
    foreach(dir ${ARG_BUILD_INCLUDES})
      target_include_directories(${variant} PUBLIC $<BUILD_INTERFACE:${dir}>)
    endforeach()
    target_link_libraries(${variant} PUBLIC ${links} PRIVATE ${ARG_PRIVATE_LINKS})
    set_target_properties(${variant} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
    # Static libraries linked in (SQLiteCpp) keep their symbols to the library: a host or plugin
    # with its own copy is never bound to the SDK's, nor the SDK to its.
    target_link_options(${variant} PRIVATE -Wl,--exclude-libs,ALL)
  endforeach()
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
    target_link_libraries(${target} PRIVATE ${lib}_testhooks ${ARG_LINKS} tarsic_test_support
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
