# Fails the build when a source calls a wide printf-style function directly. The compiler
# checks narrow formats only; wide text is formatted through FormatText (platform/WideFormat.h),
# whose formats are checked at compile time. Run as: cmake -DROOT=<source folder> -P <this file>
# A linked folder is not followed: the test data holds a link loop on purpose.
cmake_policy(SET CMP0009 NEW)
set(folders platform base text settings widgets search document outline layout editing view chrome panes
    options automation frame helper shellext resources tests bench)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c)
  list(APPEND sources ${found})
endforeach()
list(REMOVE_ITEM sources ${ROOT}/platform/WideFormat.h)

set(pattern "(^|[^A-Za-z0-9_])(_?v?sn?wprintf|_?v?swprintf|v?f?wprintf|wv?sprintfW?|StringC[cb]V?PrintfW?|_scwprintf)[ \t]*\\(")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${ROOT} ${source})
    string(STRIP "${line}" line)
    string(APPEND faults "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Wide printf-style calls whose formats nothing checks; use FormatText:\n${faults}")
endif()
