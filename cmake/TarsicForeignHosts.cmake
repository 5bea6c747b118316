# tarsic_foreign_host_preload(VAR): for a sanitized build, the run-times that a program not
# built with the sanitizers (an interpreter, a virtual machine) must preload before it loads the
# SDK's libraries — the sanitizer's run-time must come first, and the C++ run-time before the
# sanitizer is initialised (its exception interceptor looks for it). Empty without AddressSanitizer
# or ThreadSanitizer.
function(tarsic_foreign_host_preload out)
  set(runtime "")
  if(TARSIC_SANITIZE MATCHES "address")
    set(runtime libasan.so)
  elseif(TARSIC_SANITIZE MATCHES "thread")
    set(runtime libtsan.so)
  endif()
  set(preload "")
  if(runtime)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE sanitizer OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
      OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${sanitizer}:${stdcxx}")
  endif()
  set(${out} "${preload}" PARENT_SCOPE)
endfunction()
