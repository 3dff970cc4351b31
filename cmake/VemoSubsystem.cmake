# One static library per subsystem folder, made of every .cpp in that folder
# (sub-folders included) except the program entry files (*Entry.cpp), which
# the programs take directly.
set(VEMO_LIBS "")

# The common headers are compiled once: the first library makes the precompiled header and
# every other library and program with the same flags reuses it.
set(VEMO_PCH_OWNER "" CACHE INTERNAL "")
function(vemo_use_pch target)
  if(VEMO_PCH_OWNER)
    target_precompile_headers(${target} REUSE_FROM ${VEMO_PCH_OWNER})
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/VemoPch.h)
    set(VEMO_PCH_OWNER ${target} CACHE INTERNAL "")
  endif()
endfunction()

# The sources of a library or test program are compiled in batches, one translation unit each:
# the headers its files share are then read once a batch instead of once a file, which was most
# of what a file cost. Names with internal linkage (static, or in an unnamed namespace) must
# therefore differ between the files of one folder. VEMO_UNITY=OFF compiles file by file, for a
# quick edit-and-compile round on one file.
option(VEMO_UNITY "Compile the sources of a library or test program in batches" ON)
set(VEMO_UNITY_BATCH 8 CACHE STRING "Sources in one batch of a batched compile")
function(vemo_use_unity target)
  if(NOT VEMO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEMO_UNITY_BATCH})
  # GCC takes the other files of a batch for headers and warns of every test fixture in an
  # unnamed namespace; each file is still its own source.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  # A file that takes in <windowsx.h> is compiled on its own: its message-cracker macros
  # (SelectFont, SubclassWindow) would rewrite the calls of the files after it in a batch.
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    if(src MATCHES "\\.cpp$")
      file(STRINGS ${src} crackers REGEX "#include <windowsx\\.h>")
      if(crackers)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

function(vemo_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.c)
  list(FILTER srcs EXCLUDE REGEX "Entry\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(vemo_${name} STATIC ${srcs})
  vemo_use_pch(vemo_${name})
  vemo_use_unity(vemo_${name})
  set(VEMO_LIBS ${VEMO_LIBS} vemo_${name} PARENT_SCOPE)
endfunction()

# Links every subsystem library, in a group so that their mutual references resolve.
function(vemo_link_all target)
  if(VEMO_LIBS)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${VEMO_LIBS}>")
  endif()
  if(TARGET minizip)
    target_link_libraries(${target} PRIVATE minizip)
  endif()
  target_link_libraries(${target} PRIVATE ZLIB::ZLIB ${VEMO_SYSTEM_LIBS})
endfunction()
