# The three deliverables.
file(GLOB VEMO_RC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Vemo/*.rc)
file(GLOB HELPER_RC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/VemoHelper/*.rc)
file(GLOB SHELLEXT_RC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/VemoShellExt/*.rc)
# windres tells the build nothing about the files a script includes: every script is built again
# when any script, id header or image changes, or a program would carry stale dialogs, strings and
# pictures.
file(GLOB_RECURSE VEMO_RESOURCE_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc
     ${CMAKE_SOURCE_DIR}/resources/*.h ${CMAKE_SOURCE_DIR}/resources/*.bmp)
set_source_files_properties(${VEMO_RC} ${HELPER_RC} ${SHELLEXT_RC} PROPERTIES OBJECT_DEPENDS "${VEMO_RESOURCE_INPUTS}")

# A shipped program carries no debugging information (Wine reads all of it into memory, tens of
# megabytes): after each link it moves to "<program>.debug" beside the program, which names that
# file, so a debugger or addr2line still turns a crash address into its function and line.
function(vemo_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy is needed to keep the debugging information of ${target} apart")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
                             $<TARGET_FILE_NAME:${target}>.debug
                     COMMAND ${CMAKE_OBJCOPY} --strip-all
                             --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
                             $<TARGET_FILE_NAME:${target}>
                     WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
                     VERBATIM)
endfunction()

if(NOT VEMO_SHELLEXT_ONLY)
  add_executable(Vemo WIN32 ${CMAKE_SOURCE_DIR}/frame/VemoEntry.cpp ${VEMO_RC})
  target_link_options(Vemo PRIVATE -municode)
  vemo_use_pch(Vemo)
  vemo_link_all(Vemo)
  vemo_split_debug_info(Vemo)

  add_executable(VemoHelper WIN32 ${CMAKE_SOURCE_DIR}/helper/HelperEntry.cpp ${HELPER_RC})
  target_link_options(VemoHelper PRIVATE -municode)
  vemo_use_pch(VemoHelper)
  vemo_link_all(VemoHelper)
  vemo_split_debug_info(VemoHelper)
endif()

add_library(VemoShellExt SHARED ${CMAKE_SOURCE_DIR}/shellext/ShellExtEntry.cpp
            ${CMAKE_SOURCE_DIR}/shellext/VemoShellExt.def ${SHELLEXT_RC})
set_target_properties(VemoShellExt PROPERTIES PREFIX "")
# Both builds lie in the program folder: the 64-bit one as VemoShellExt64.dll.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set_target_properties(VemoShellExt PROPERTIES OUTPUT_NAME VemoShellExt64)
else()
  # The exports are listed undecorated in the .def file.
  target_link_options(VemoShellExt PRIVATE -Wl,--enable-stdcall-fixup)
endif()
vemo_use_pch(VemoShellExt)
vemo_link_all(VemoShellExt)
vemo_split_debug_info(VemoShellExt)

# Data that ships beside the program and that the settings folder's first start copies from
# there: the skins under "resources\skins" (the script that draws them stays behind) and the
# file types under "Format" (the two built-in ones and the registered ones a new user starts with).
function(vemo_ship_data target source destination)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${source} ${ARGN})
  set(outputs "")
  foreach(f IN LISTS files)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${destination}/${f}
                       COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source}/${f}
                               ${CMAKE_BINARY_DIR}/${destination}/${f}
                       DEPENDS ${CMAKE_SOURCE_DIR}/${source}/${f})
    list(APPEND outputs ${CMAKE_BINARY_DIR}/${destination}/${f})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

if(NOT VEMO_SHELLEXT_ONLY)
  set(skins ${CMAKE_SOURCE_DIR}/resources/skins)
  vemo_ship_data(vemo_skins resources/skins resources/skins ${skins}/*.png ${skins}/*.PNG ${skins}/*.ini
                 ${skins}/*.html)
  vemo_ship_data(vemo_formats resources/Format Format ${CMAKE_SOURCE_DIR}/resources/Format/*.ini)
endif()
