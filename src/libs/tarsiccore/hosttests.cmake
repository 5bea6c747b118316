# Hosts that load the library as other programs do: a C program (compiled as C, dlopen) and a
# Python program (ctypes, Debian's interpreter). Registered with ctest beside the GoogleTest
# programs.
if(TARSIC_BUILD_TESTS)
  add_executable(tarsiccore_chost_test ${CMAKE_CURRENT_SOURCE_DIR}/hosttests/chost_test.c)
  set_target_properties(tarsiccore_chost_test PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)
  target_include_directories(tarsiccore_chost_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tarsiccore_chost_test PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(tarsiccore_chost_test tarsiccore)
  add_test(NAME tarsiccore_chost COMMAND tarsiccore_chost_test $<TARGET_FILE:tarsiccore>)

  # The interpreter is not built with the sanitizers; their leak check would count its own.
  tarsic_foreign_host_preload(_tc_preload)
  set(_tc_python_env "")
  if(_tc_preload)
    set(_tc_python_env "LD_PRELOAD=${_tc_preload};ASAN_OPTIONS=detect_leaks=0")
  endif()
  add_test(NAME tarsiccore_pyhost
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/hosttests/pyhost_test.py
            $<TARGET_FILE:tarsiccore>)
  if(_tc_python_env)
    set_tests_properties(tarsiccore_pyhost PROPERTIES ENVIRONMENT "${_tc_python_env}")
  endif()
endif()
