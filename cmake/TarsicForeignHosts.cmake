# tarsic_foreign_host_preload(VAR): for a sanitized build, the run-times that a program not
# built with the sanitizers (an interpreter, a virtual machine) must preload before it loads the
# SDK's libraries — the sanitizer's run-time must come first, and the C++ run-time before the
# sanitizer is initialised (its exception interceptor looks for it). Empty without AddressSanitizer
# or ThreadSanitizer. gcc's run-time is found by its name; clang's shared one (the build links it,
# see TARSIC_SANITIZE_RUNTIME_DIR) carries the target's processor in its name.
function(tarsic_foreign_host_preload out)
  set(runtime "")
  if(TARSIC_SANITIZE MATCHES "address")
    set(runtime asan)
  elseif(TARSIC_SANITIZE MATCHES "thread")
    set(runtime tsan)
  endif()
  set(preload "")
  if(runtime)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(sanitizer "${TARSIC_SANITIZE_RUNTIME_DIR}/libclang_rt.${runtime}-${CMAKE_SYSTEM_PROCESSOR}.so")
    else()
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${runtime}.so
        OUTPUT_VARIABLE sanitizer OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT EXISTS "${sanitizer}")
      message(FATAL_ERROR "The sanitizer run-time ${sanitizer} for the foreign hosts is missing")
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
      OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${sanitizer}:${stdcxx}")
  endif()
  set(${out} "${preload}" PARENT_SCOPE)
endfunction()
