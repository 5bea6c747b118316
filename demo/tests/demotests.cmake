# The demo's tests: GoogleTest programs over the windows, the dispatcher and the generator (run
# on Qt's offscreen platform), and the binding hosts (Java over JNA, C# under mono).
file(GLOB demo_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
set(_dt_leaks "")
if(TARSIC_SANITIZE MATCHES "address")
  set(_dt_leaks ";LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/lsan.supp")
endif()
foreach(test_source ${demo_tests})
  get_filename_component(test_name ${test_source} NAME_WE)
  add_executable(demo_${test_name} ${test_source})
  set_target_properties(demo_${test_name} PROPERTIES AUTOMOC ON)
  if(_dt_leaks)
    # ctest hands a discovered test only its first variable: the program names the list itself.
    target_compile_definitions(demo_${test_name} PRIVATE
                               TARSIC_DEMO_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  target_link_libraries(demo_${test_name} PRIVATE tarsic_demo tarsic_demo_sim GTest::gtest
                        GTest::gmock GTest::gtest_main)
  # The command-line mode is tested through the program itself.
  target_compile_definitions(demo_${test_name} PRIVATE TARSIC_DEMO_PROGRAM="$<TARGET_FILE:tarsic>")
  add_dependencies(demo_${test_name} tarsic)
  # One variable only: the discovered tests' properties are written one list element per
  # argument, so a second variable would become a property name of its own. The tests pick the
  # offscreen platform themselves and save screenshots below their working folder.
  gtest_discover_tests(demo_${test_name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "TARSIC_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()

find_program(TARSIC_JAVAC javac)
find_program(TARSIC_MCS mcs)
if(TARSIC_JAVAC AND TARSIC_MCS AND EXISTS /usr/share/java/jna.jar)
  add_test(NAME demo_binding_hosts
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/bindinghosts.sh ${CMAKE_SOURCE_DIR}
                   $<TARGET_FILE:tarsic> $<TARGET_FILE:tarsic-sim> $<TARGET_FILE_DIR:tarsiccore>)
  set_tests_properties(demo_binding_hosts PROPERTIES TIMEOUT 300)
  tarsic_foreign_host_preload(_dt_preload)
  if(_dt_preload)
    set_tests_properties(demo_binding_hosts PROPERTIES
                         ENVIRONMENT "TARSIC_HOST_PRELOAD=${_dt_preload}${_dt_leaks}")
  endif()
else()
  message(STATUS "javac, mcs or JNA missing: the binding host test is left out")
endif()

# scripts/run-demo from this build (no build inside the test): one SIGTERM ends all it started.
find_program(TARSIC_XVFB_RUN xvfb-run)
find_program(TARSIC_UNSHARE unshare)
if(TARSIC_XVFB_RUN AND TARSIC_UNSHARE)
  add_test(NAME demo_run_demo_stops
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/rundemo/rundemostop.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR})
  set_tests_properties(demo_run_demo_stops PROPERTIES TIMEOUT 180)
else()
  message(STATUS "xvfb-run or unshare missing: the run-demo stop test is left out")
endif()
