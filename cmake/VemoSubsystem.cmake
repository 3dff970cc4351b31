# One static library per subsystem folder, made of every .cpp in that folder
# (sub-folders included) except the program entry files (*Entry.cpp), which
# the programs take directly.
set(VEMO_LIBS "")

function(vemo_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.c)
  list(FILTER srcs EXCLUDE REGEX "Entry\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(vemo_${name} STATIC ${srcs})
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
