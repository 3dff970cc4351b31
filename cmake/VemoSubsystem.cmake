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

function(vemo_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.c)
  list(FILTER srcs EXCLUDE REGEX "Entry\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(vemo_${name} STATIC ${srcs})
  vemo_use_pch(vemo_${name})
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
