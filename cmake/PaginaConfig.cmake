# The Pagina package, for projects that make document viewers at build
# time:
#
#   find_package(Pagina 1.0 REQUIRED [COMPONENTS Terminal DOS Web Windows])
#   pagina_add_viewer(guide SOURCE guide.txt BANNER "My Guide")
#
# Found in an installed prefix (PREFIX/share/pagina/cmake), it gives
#   PAGINA_BUILD_EXECUTABLE  the prefix's bin/pagina-build (unless set before)
#   Pagina_TERMINAL_STUB, Pagina_DOS_STUB, Pagina_WEB_STUB,
#   Pagina_WINDOWS_STUB      each stub installed in PREFIX/lib/pagina
#   Pagina_<component>_FOUND for Terminal, DOS, Web and Windows: whether
#                            that build's stub is installed
# and the function pagina_add_viewer (PaginaViewer.cmake), which fills the
# stubs found here. A component asked for whose stub is missing makes the
# package not found, naming the file looked for.
get_filename_component(_pagina_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT PAGINA_BUILD_EXECUTABLE)
  set(PAGINA_BUILD_EXECUTABLE "${_pagina_prefix}/bin/pagina-build")
endif()
if(NOT EXISTS "${PAGINA_BUILD_EXECUTABLE}")
  set(Pagina_FOUND FALSE)
  set(Pagina_NOT_FOUND_MESSAGE "the image builder ${PAGINA_BUILD_EXECUTABLE} is missing")
  return()
endif()

# The kinds and their stubs' names are the builder's (viewer_kinds.h).
include("${CMAKE_CURRENT_LIST_DIR}/PaginaViewer.cmake")
pagina_viewer_kinds()
set(_pagina_components "")
foreach(_pagina_kind IN LISTS pagina_viewer_kinds)
  set(_pagina_component ${pagina_${_pagina_kind}_component})
  list(APPEND _pagina_components ${_pagina_component})
  set(_pagina_file "${_pagina_prefix}/lib/pagina/${pagina_${_pagina_kind}_installed_stub}")
  if(EXISTS "${_pagina_file}")
    set(Pagina_${_pagina_kind}_STUB "${_pagina_file}")
    set(Pagina_${_pagina_component}_FOUND TRUE)
  else()
    set(Pagina_${_pagina_kind}_STUB "")
    set(Pagina_${_pagina_component}_FOUND FALSE)
    set(_pagina_missing_${_pagina_component} "${_pagina_file}")
  endif()
endforeach()

foreach(_pagina_component ${Pagina_FIND_COMPONENTS})
  list(FIND _pagina_components "${_pagina_component}" _pagina_known_at)
  if(_pagina_known_at EQUAL -1)
    set(Pagina_${_pagina_component}_FOUND FALSE)
    list(JOIN _pagina_components ", " _pagina_known)
    set(_pagina_why "there is no component ${_pagina_component} (${_pagina_known})")
  elseif(NOT Pagina_${_pagina_component}_FOUND)
    set(_pagina_why "the ${_pagina_component} viewer stub ${_pagina_missing_${_pagina_component}} is missing")
  else()
    continue()
  endif()
  if(Pagina_FIND_REQUIRED_${_pagina_component})
    set(Pagina_FOUND FALSE)
    set(Pagina_NOT_FOUND_MESSAGE "${_pagina_why}")
    return()
  endif()
endforeach()

