# What `cmake --install` puts under the prefix for host programs: the three libraries with their
# so-versions, their headers (include/tarsic/<library>/, the C export headers among them), a
# CMake package (find_package(tarsic) gives tarsic::zlcommon, tarsic::tarsiccommon,
# tarsic::tarsiccore), pkg-config files (tarsic.pc for C++ hosts, tarsic-c.pc for C hosts) and
# the demo program with the terminal simulator.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_ti_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tarsic)
install(TARGETS zlcommon tarsiccommon tarsiccore tarsic_asio EXPORT tarsicTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarsic)
foreach(_ti_lib zlcommon:common tarsiccommon:tarsiccommon tarsiccore:tarsiccore)
  string(REPLACE ":" ";" _ti_pair ${_ti_lib})
  list(GET _ti_pair 0 _ti_name)
  list(GET _ti_pair 1 _ti_dir)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/libs/${_ti_dir}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarsic/${_ti_name}
          FILES_MATCHING PATTERN "*.h" PATTERN "*.def" PATTERN "*.inc"
          PATTERN "tests" EXCLUDE PATTERN "hosttests" EXCLUDE PATTERN "bench" EXCLUDE
          # The test hooks' points; no installed header includes them.
          PATTERN "faultpoint.h" EXCLUDE PATTERN "testhooks.h" EXCLUDE)
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/src/libs/tarsiccore/generated/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarsic/tarsiccore)
install(EXPORT tarsicTargets NAMESPACE tarsic:: DESTINATION ${_ti_cmake_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/tarsicConfig.cmake.in
  ${CMAKE_BINARY_DIR}/tarsicConfig.cmake INSTALL_DESTINATION ${_ti_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tarsicConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tarsicConfig.cmake ${CMAKE_BINARY_DIR}/tarsicConfigVersion.cmake
        DESTINATION ${_ti_cmake_dir})
# A build with sanitizers needs their run-times in the host program too, loaded before the
# libraries: an installed package of such a build hands the host the same link options.
set(TARSIC_PC_LINK_OPTIONS "")
if(TARSIC_SANITIZE)
  foreach(_ti_lib zlcommon tarsiccommon tarsiccore)
    target_link_options(${_ti_lib} INTERFACE "$<INSTALL_INTERFACE:${TARSIC_SANITIZE_LINK_OPTIONS}>")
  endforeach()
  list(JOIN TARSIC_SANITIZE_LINK_OPTIONS " " _ti_pc_options)
  set(TARSIC_PC_LINK_OPTIONS " ${_ti_pc_options}")
endif()
# The file finds its prefix from its own folder, so that the prefix can be moved; the library
# folder may be two levels deep (lib/<triplet>).
file(RELATIVE_PATH TARSIC_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TARSIC_PC_TO_PREFIX "${TARSIC_PC_TO_PREFIX}")
# tarsic.pc serves C++ hosts (the classes' headers need Qt, JSON and spdlog); tarsic-c.pc a C
# host, which needs the C headers and libtarsiccore alone (it finds the other libraries beside
# it), so that it builds where no C++ dependency's package is installed.
foreach(_ti_pc tarsic tarsic-c)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${_ti_pc}.pc.in ${CMAKE_BINARY_DIR}/${_ti_pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${_ti_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The demo, and beside it the terminal simulator it runs with (a build with the tests has it).
# They carry the installed search path in the build tree too (bin/ and lib/ stand side by side
# there), so that nothing is rewritten at install: CMake's rewrite pads the build's path with
# empty entries, which the loader reads as the current folder (a library planted there would
# be loaded). A library folder other than lib/ is searched after lib/, as in the build tree.
set(_ti_program_rpath "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
if(NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  string(APPEND _ti_program_rpath ":$ORIGIN/../lib")
endif()
foreach(_ti_program tarsic tarsic-sim)
  if(TARGET ${_ti_program})
    set_target_properties(${_ti_program} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                          INSTALL_RPATH "${_ti_program_rpath}")
    install(TARGETS ${_ti_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The libraries find each other in their own folder, wherever the prefix lies (and in the build
# tree, where they stand together too).
foreach(_ti_lib zlcommon tarsiccommon tarsiccore)
  set_target_properties(${_ti_lib} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
endforeach()

if(TARSIC_BUILD_TESTS)
  # The demo is installed beside the libraries when the build has it.
  if(TARGET tarsic)
    set(_ti_demo with-demo)
  else()
    set(_ti_demo without-demo)
  endif()
  add_test(NAME install_host_project
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/installhost.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/install/host ${_ti_demo})
  set_tests_properties(install_host_project PROPERTIES TIMEOUT 600)
endif()
