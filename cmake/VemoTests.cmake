# One test program per subsystem folder under tests/, run under Wine by CTest.
# Every test program starts a Wine process, so one CTest entry per program.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The runner stops a hung program after VEMO_TEST_TIME_LIMIT seconds (tools/wine-test.sh, 1200 by
# default); CTest's own limit is only a backstop behind it, so that a run on a loaded machine can
# give the runner a longer limit without configuring again.
set(VEMO_CTEST_TIMEOUT 3600)
set(VEMO_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-test.sh)

# Small stand-in programs and DLLs that tests load or start (tests/standins/*).
file(GLOB standins CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/standins/*/CMakeLists.txt)
set(standin_targets)
foreach(s IN LISTS standins)
  get_filename_component(dir ${s} DIRECTORY)
  add_subdirectory(${dir})
  get_property(made DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  list(APPEND standin_targets ${made})
endforeach()

file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)

# What every test file is compiled with. The tests' own code is compiled with -O1: it only drives
# the product code, which keeps the product's flags in its libraries, and the optimiser's work on
# the many expanded assertions was half the cost of compiling a test file.
function(vemo_test_flags target)
  target_link_libraries(${target} PRIVATE gtest)
  target_compile_definitions(${target} PRIVATE VEMO_TEST_DATA=L"Z:${CMAKE_SOURCE_DIR}/tests/data")
  target_compile_options(${target} PRIVATE -O1)
endfunction()

# Shared test set-up (the pool every pooled object needs), compiled once and linked into every
# test program. It also makes the tests' precompiled header, which every test program reuses.
file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(vemo_test_support OBJECT ${support_srcs})
vemo_test_flags(vemo_test_support)
target_precompile_headers(vemo_test_support PRIVATE ${CMAKE_SOURCE_DIR}/cmake/VemoPch.h <gtest/gtest.h>)

# Allocation probes (tests/support/probes) replace operator new to count or refuse allocations, so
# a test program takes one only when its tests use it, and never two: the folder and its probe.
set(VEMO_TEST_PROBE_text FailingAllocations)
set(VEMO_TEST_PROBE_document FailingAllocations)
set(VEMO_TEST_PROBE_automation FailingAllocations)
set(VEMO_TEST_PROBE_settings HeapPeak)
set(VEMO_TEST_PROBE_layout HeapPeak)
set(VEMO_TEST_PROBE_view HeapPeak)

# Programs run in shares: the frame program's tests took over 1,200 s on a two-core machine.
set(VEMO_TEST_SHARDS_frame 4)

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
       ${CMAKE_SOURCE_DIR}/resources/*.h ${CMAKE_SOURCE_DIR}/resources/*.bmp)
  set_source_files_properties(${rcs} PROPERTIES OBJECT_DEPENDS "${resource_inputs}")
  if(DEFINED VEMO_TEST_PROBE_${name})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/tests/support/probes/${VEMO_TEST_PROBE_${name}}.cpp)
  endif()
  add_executable(${name}_tests ${srcs} ${rcs})
  vemo_test_flags(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE vemo_test_support gtest_main)
  target_precompile_headers(${name}_tests REUSE_FROM vemo_test_support)
  vemo_use_unity(${name}_tests)
  vemo_link_all(${name}_tests)
  # The stand-ins and programs tests start or load beside them are built with every test program:
  # building one program alone cannot leave its tests failing on a program that was never made.
  if(standin_targets)
    add_dependencies(${name}_tests ${standin_targets})
  endif()
  foreach(program Vemo VemoHelper)
    if(TARGET ${program})
      add_dependencies(${name}_tests ${program})
    endif()
  endforeach()
  # A long program runs as several CTest entries, each a share of its tests (GoogleTest's own
  # sharding), so that no entry comes near the runner's limit on a slow machine.
  set(entries)
  if(DEFINED VEMO_TEST_SHARDS_${name})
    math(EXPR last "${VEMO_TEST_SHARDS_${name}} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND ${VEMO_WINE_RUN} $<TARGET_FILE:${name}_tests> --gtest_brief=1)
      set_tests_properties(${name}_${i} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${VEMO_TEST_SHARDS_${name}};GTEST_SHARD_INDEX=${i}")
      list(APPEND entries ${name}_${i})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${VEMO_WINE_RUN} $<TARGET_FILE:${name}_tests> --gtest_brief=1)
    set(entries ${name})
  endif()
  set_tests_properties(${entries} PROPERTIES TIMEOUT ${VEMO_CTEST_TIMEOUT})
  # The longest programs start first while CTest has no times of its own yet.
  if(name MATCHES "^(frame|document|text|view)$")
    set_tests_properties(${entries} PROPERTIES COST 100)
  endif()
  # These programs copy, paste and watch the clipboard, which every program of the one Wine
  # prefix shares: run side by side, one program's copy landed in another's paste or check.
  if(name MATCHES "^(automation|editing|frame|panes|view)$")
    set_tests_properties(${entries} PROPERTIES RESOURCE_LOCK clipboard)
  endif()
  # The chrome program drives the mouse hooks with real input (SendInput): the keys go to the
  # foreground window and the clicks to whatever window lies under the pointer, so no other
  # program may open or activate a window on the same display meanwhile. The widgets program
  # checks where a dialog puts the keyboard focus, which another program's activated window takes
  # away; beside other programs it also ended twice inside Wine's X11 driver (an Xlib assertion,
  # never seen when it ran alone). The automation program types into the completion popup's view
  # through the system's input, which goes to the foreground window as well.
  if(name MATCHES "^(automation|chrome|widgets)$")
    set_tests_properties(${entries} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

# The shell extension's tests and the helper's integration tests register the same class and
# handler keys in the one Wine prefix, and each reads back what it wrote: never both at once. The
# options program runs the real helper, which rewrites the editor's associations there too.
if(TEST shellext AND TEST helper)
  set_tests_properties(shellext helper PROPERTIES RESOURCE_LOCK shell_registration)
endif()
if(TEST options)
  set_tests_properties(options PROPERTIES RESOURCE_LOCK shell_registration)
endif()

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

# The release signing script refuses while the helper carries a development key (no Wine needed).
add_test(NAME update_sign COMMAND bash ${CMAKE_SOURCE_DIR}/tools/update-sign-check.sh)

# A document printed through the real printer queue and read back from the PDF printer's file;
# skipped (exit 77) only where no CUPS scheduler can run; a missing tool fails it.
add_test(NAME print_queue COMMAND bash ${CMAKE_SOURCE_DIR}/tools/print-queue-check.sh $<TARGET_FILE:view_tests>)
set_tests_properties(print_queue PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${VEMO_CTEST_TIMEOUT})
