# One test program per subsystem folder under tests/, run under Wine by CTest.
# Every test program starts a Wine process, so one CTest entry per program.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(VEMO_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-test.sh)
# tools/wine-test.sh stops a program that hangs after VEMO_TEST_TIME_LIMIT seconds (540 unless
# set, as on a busy machine); CTest's own limit lies a minute beyond, so that the script's
# report of the hang, not CTest's, is what a reader sees.
if(DEFINED ENV{VEMO_TEST_TIME_LIMIT} AND "$ENV{VEMO_TEST_TIME_LIMIT}" MATCHES "^[0-9]+$")
  math(EXPR VEMO_CTEST_TIMEOUT "$ENV{VEMO_TEST_TIME_LIMIT} + 60")
else()
  set(VEMO_CTEST_TIMEOUT 600)
endif()

# Small stand-in programs and DLLs that tests load or start (tests/standins/*).
file(GLOB standins CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/standins/*/CMakeLists.txt)
foreach(s IN LISTS standins)
  get_filename_component(dir ${s} DIRECTORY)
  add_subdirectory(${dir})
endforeach()

file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
# Shared test set-up (the pool every pooled object needs, temporary folders), in every test program.
file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
# Allocation probes (tests/support/probes) replace operator new to count or refuse allocations, so
# a test program takes one only when its tests use it, and never two: the folder and its probe.
set(VEMO_TEST_PROBE_text FailingAllocations)
set(VEMO_TEST_PROBE_document FailingAllocations)
set(VEMO_TEST_PROBE_settings HeapPeak)

foreach(dir IN LISTS test_dirs)
  get_filename_component(name ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR name STREQUAL "standins" OR name STREQUAL "data" OR name STREQUAL "support"
     OR name STREQUAL "compile-fail")
    continue()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    continue()
  endif()
  # A test folder may bring resources (menus, strings) its windows load.
  file(GLOB rcs CONFIGURE_DEPENDS ${dir}/*.rc)
  # They include the program's scripts, which windres does not report (see VemoPrograms.cmake).
  file(GLOB_RECURSE resource_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc
       ${CMAKE_SOURCE_DIR}/resources/*.h)
  set_source_files_properties(${rcs} PROPERTIES OBJECT_DEPENDS "${resource_inputs}")
  if(DEFINED VEMO_TEST_PROBE_${name})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/tests/support/probes/${VEMO_TEST_PROBE_${name}}.cpp)
  endif()
  add_executable(${name}_tests ${srcs} ${rcs} ${support_srcs})
  target_link_libraries(${name}_tests PRIVATE gmock gtest_main)
  target_precompile_headers(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/cmake/VemoPch.h <gtest/gtest.h>)
  vemo_link_all(${name}_tests)
  target_compile_definitions(${name}_tests PRIVATE VEMO_TEST_DATA=L"Z:${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${VEMO_WINE_RUN} $<TARGET_FILE:${name}_tests> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${VEMO_CTEST_TIMEOUT})
endforeach()

# Wide formats the compiler must refuse (tests/compile-fail): case 0 compiles, every other case
# must fail. Runs the cross compiler on this machine; no Wine needed.
foreach(n RANGE 0 9)
  add_test(NAME wide_format_check_${n}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -DCASE=${n} -I${CMAKE_SOURCE_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/compile-fail/WideFormatFaults.cpp)
  if(NOT n EQUAL 0)
    set_tests_properties(wide_format_check_${n} PROPERTIES WILL_FAIL TRUE)
  endif()
endforeach()

# The set-up scripts against a stand-in for Wine (no Wine needed).
add_test(NAME setup_scripts COMMAND bash ${CMAKE_SOURCE_DIR}/tools/setup-check.sh)
