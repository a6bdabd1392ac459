# Checks the core's sources against the order its folders stand on each
# other: every file includes headers only from its own folder and the
# folders below it, so no two folders depend on each other; and from the
# system only <stdint.h> and <stddef.h>.
#
#   cmake -DSOURCE_DIR=<project> -P core_layers.cmake

cmake_minimum_required(VERSION 3.20)

# Each core folder, with the folders it may include from.
set(allowed_document document)
set(allowed_state state)
set(allowed_display display state document console)
set(allowed_commands commands display state document console)
set(allowed_viewer viewer commands display state document console)
set(allowed_system stdint.h stddef.h)

set(faults)
foreach(folder document state display commands viewer)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    list(APPEND faults "${folder}/ holds no sources")
  endif()
  foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]+\"")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
          list(APPEND faults "${name} includes from ${CMAKE_MATCH_1}/: ${line}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed_system)
          list(APPEND faults "${name} includes a system header: ${line}")
        endif()
      else()
        list(APPEND faults "${name} includes a header outside the core's folders: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "The core's folders are out of order:\n  ${report}")
endif()
