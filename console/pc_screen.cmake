# The PC screen's size of console/pc_screen.h for CMake code, read from the
# header itself: include() this file, and screen_rows and screen_columns are
# set as decimal numbers.
set(_pagina_screen_header ${CMAKE_CURRENT_LIST_DIR}/pc_screen.h)
file(STRINGS ${_pagina_screen_header} _pagina_screen_lines REGEX "^constexpr int screen_[a-z]+ = [0-9]+;")
foreach(_pagina_line IN LISTS _pagina_screen_lines)
  string(REGEX REPLACE "^constexpr int (screen_[a-z]+) = ([0-9]+);.*" "\\1;\\2" _pagina_pair "${_pagina_line}")
  list(GET _pagina_pair 0 _pagina_name)
  list(GET _pagina_pair 1 ${_pagina_name})
endforeach()
foreach(_pagina_name screen_rows screen_columns)
  if(NOT DEFINED ${_pagina_name})
    message(FATAL_ERROR "${_pagina_screen_header} defines no ${_pagina_name}")
  endif()
endforeach()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pagina_screen_header})
endif()
