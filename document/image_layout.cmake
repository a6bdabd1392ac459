# The numbers of document/image_layout.h and document/image_format.h for
# CMake code, read from the headers themselves: include() this file, and
# image_base_location, image_header_length, stack_room, dos_load_location
# and banner_length are set as decimal numbers (image_base_location_hex
# and the like as written there).
set(_pagina_layout_headers ${CMAKE_CURRENT_LIST_DIR}/image_layout.h ${CMAKE_CURRENT_LIST_DIR}/image_format.h)
foreach(_pagina_layout_header IN LISTS _pagina_layout_headers)
  file(STRINGS ${_pagina_layout_header} _pagina_layout_lines
       REGEX "^constexpr uint(16|32)_t [a-z_]+ = (0x[0-9A-Fa-f]+|[0-9]+);")
  foreach(_pagina_line IN LISTS _pagina_layout_lines)
    string(REGEX REPLACE "^constexpr uint(16|32)_t ([a-z_]+) = ([0-9A-Fa-fx]+);.*" "\\2;\\3" _pagina_pair "${_pagina_line}")
    list(GET _pagina_pair 0 _pagina_name)
    list(GET _pagina_pair 1 _pagina_value)
    math(EXPR ${_pagina_name} "${_pagina_value}")
    set(${_pagina_name}_hex ${_pagina_value})
  endforeach()
endforeach()
foreach(_pagina_name image_base_location image_header_length stack_room dos_load_location banner_length)
  if(NOT DEFINED ${_pagina_name})
    message(FATAL_ERROR "${_pagina_layout_headers} define no ${_pagina_name}")
  endif()
endforeach()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pagina_layout_headers})
endif()
