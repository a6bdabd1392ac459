# pagina_add_viewer(<target> SOURCE <file> [BANNER <text> | BANNER_FILE <file>]
#                   [OUTPUT <file>] [UTF8] [DOS | WEB [TITLE <text>] | WINDOWS]
#                   [TABS <n>] [KEEP_CONTROLS] [WERROR] [STUB <file>] [DOS_STUB <file>]
#                   [WEB_STUB <file>] [WINDOWS_STUB <file>]
#                   [OPTIONS <extra pagina-build options>...])
#
# Makes a document viewer from a source text at build time with pagina-build:
# a terminal viewer, a DOS .COM program with DOS, one HTML page with WEB, or
# a Windows console .EXE with WINDOWS. The output defaults to <target> in
# the current binary folder (<target>.html with WEB, <target>.EXE with
# WINDOWS); with DOS to the 8.3 name DOS runs, made of the target's name
# without a _com, -com or .com ending, upper case, cut to 8 characters
# (guide_com gives GUIDE.COM). The custom target <target> builds it and is
# part of `all`.
#
# Inside this project the builder and the stubs are the project's own
# targets. Elsewhere, find_package(Pagina) loads this file from an
# installed Pagina (PaginaConfig.cmake): the installed pagina-build (or
# PAGINA_BUILD_EXECUTABLE) fills the stubs installed with it. Included
# directly from PREFIX/share/pagina/cmake, it uses that prefix's
# pagina-build, which finds its own stubs.

# The 8.3 .COM name DOS runs, made from a target's name.
function(pagina_dos_name target out_var)
  string(REGEX REPLACE "[-_.][Cc][Oo][Mm]$" "" stem "${target}")
  string(TOUPPER "${stem}" stem)
  string(REGEX REPLACE "[^A-Z0-9_-]" "" stem "${stem}")
  string(SUBSTRING "${stem}" 0 8 stem)
  if(stem STREQUAL "")
    message(FATAL_ERROR "pagina_add_viewer(${target}): the name makes no DOS name; give OUTPUT NAME.COM")
  endif()
  set(${out_var} "${stem}.COM" PARENT_SCOPE)
endfunction()

function(pagina_add_viewer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "UTF8;DOS;WEB;WINDOWS;KEEP_CONTROLS;WERROR"
    "SOURCE;BANNER;BANNER_FILE;OUTPUT;TABS;STUB;DOS_STUB;WEB_STUB;WINDOWS_STUB;TITLE" "OPTIONS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pagina_add_viewer(${target}): unknown arguments: ${ARG_UNPARSED_ARGUMENTS} (the kinds are DOS, WEB and WINDOWS; none makes a terminal viewer)")
  endif()
  if(ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "pagina_add_viewer(${target}): ${ARG_KEYWORDS_MISSING_VALUES} given without a value")
  endif()
  if(NOT ARG_SOURCE)
    message(FATAL_ERROR "pagina_add_viewer(${target}): SOURCE is required")
  endif()
  if(DEFINED ARG_BANNER AND ARG_BANNER_FILE)
    message(FATAL_ERROR "pagina_add_viewer(${target}): give BANNER or BANNER_FILE, not both")
  endif()
  if(ARG_DOS AND ARG_WEB)
    message(FATAL_ERROR "pagina_add_viewer(${target}): give DOS or WEB, not both")
  endif()
  if(ARG_WINDOWS AND (ARG_DOS OR ARG_WEB))
    message(FATAL_ERROR "pagina_add_viewer(${target}): WINDOWS takes no DOS or WEB")
  endif()
  get_filename_component(source "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  elseif(ARG_DOS)
    pagina_dos_name(${target} dos_name)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${dos_name}")
  elseif(ARG_WEB)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}.html")
  elseif(ARG_WINDOWS)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}.EXE")
  else()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  endif()

  if(TARGET pagina-build)
    set(builder $<TARGET_FILE:pagina-build>)
    set(depends pagina-build)
  else()
    if(NOT PAGINA_BUILD_EXECUTABLE)
      get_filename_component(prefix "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../.." ABSOLUTE)
      find_program(PAGINA_BUILD_EXECUTABLE pagina-build HINTS "${prefix}/bin" REQUIRED)
    endif()
    set(builder "${PAGINA_BUILD_EXECUTABLE}")
    set(depends "${PAGINA_BUILD_EXECUTABLE}")
  endif()

  set(command "${builder}" "${source}" -o "${output}")
  list(APPEND depends "${source}")
  if(ARG_UTF8)
    list(APPEND command --utf8)
  endif()
  if(DEFINED ARG_TABS)
    list(APPEND command --tabs ${ARG_TABS})
  endif()
  if(ARG_KEEP_CONTROLS)
    list(APPEND command --keep-controls)
  endif()
  if(ARG_WERROR)
    list(APPEND command --werror)
  endif()
  if(ARG_BANNER_FILE)
    get_filename_component(banner_file "${ARG_BANNER_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND command --banner-file "${banner_file}")
    list(APPEND depends "${banner_file}")
  elseif(DEFINED ARG_BANNER)
    list(APPEND command "--banner=${ARG_BANNER}")
  endif()

  # The stub: the one given, else this project's own stub target, else the
  # one installed with the package that find_package(Pagina) found.
  if(ARG_DOS)
    list(APPEND command --dos)
    set(kind DOS)
    set(stub_what "DOS viewer stub" DOS_STUB)
    set(stub_option --dos-stub)
    set(given_stub "${ARG_DOS_STUB}")
    set(stub_target pagina_dos_stub)
    set(project_stub "${PAGINA_DOS_STUB}")
  elseif(ARG_WEB)
    list(APPEND command --html)
    if(DEFINED ARG_TITLE)
      list(APPEND command "--title=${ARG_TITLE}")
    endif()
    set(kind WEB)
    set(stub_what "web viewer stub" WEB_STUB)
    set(stub_option --web-stub)
    set(given_stub "${ARG_WEB_STUB}")
    set(stub_target pagina_web_stub)
    set(project_stub "${PAGINA_WEB_STUB}")
  elseif(ARG_WINDOWS)
    list(APPEND command --windows)
    set(kind WINDOWS)
    set(stub_what "Windows viewer stub" WINDOWS_STUB)
    set(stub_option --windows-stub)
    set(given_stub "${ARG_WINDOWS_STUB}")
    set(stub_target pagina_windows_stub)
    set(project_stub "${PAGINA_WINDOWS_STUB}")
  else()
    # The kind is said, not left to the output's name (a terminal viewer
    # may be named guide.exe).
    list(APPEND command --terminal)
    set(kind TERMINAL)
    set(stub_what "terminal viewer stub" STUB)
    set(stub_option --stub)
    set(given_stub "${ARG_STUB}")
    set(stub_target pagina_shipped_stub)
    set(project_stub "${PAGINA_SHIPPED_STUB}")
  endif()
  set(target_depends "")
  if(given_stub)
    get_filename_component(given_stub "${given_stub}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND command ${stub_option} "${given_stub}")
    list(APPEND depends "${given_stub}")
  elseif(TARGET ${stub_target})
    list(APPEND command ${stub_option} "${project_stub}")
    list(APPEND depends "${project_stub}")
    list(APPEND target_depends ${stub_target})
  elseif(DEFINED Pagina_${kind}_STUB)
    if(NOT Pagina_${kind}_STUB)
      list(GET stub_what 0 what)
      list(GET stub_what 1 argument)
      message(FATAL_ERROR "pagina_add_viewer(${target}): the Pagina found has no ${what} installed; "
                          "install one or give it with ${argument}")
    endif()
    list(APPEND command ${stub_option} "${Pagina_${kind}_STUB}")
    list(APPEND depends "${Pagina_${kind}_STUB}")
  endif()
  list(APPEND command ${ARG_OPTIONS})

  # Two viewers made into one file would each replace the other.
  get_property(owner GLOBAL PROPERTY "PAGINA_VIEWER_OUTPUT ${output}")
  if(owner)
    message(FATAL_ERROR "pagina_add_viewer(${target}): ${output} is already the output of ${owner}; give OUTPUT")
  endif()
  set_property(GLOBAL PROPERTY "PAGINA_VIEWER_OUTPUT ${output}" ${target})

  get_filename_component(name "${output}" NAME)
  get_filename_component(output_folder "${output}" DIRECTORY)
  set(command "${CMAKE_COMMAND}" -E make_directory "${output_folder}" COMMAND ${command})
  # A build-system target and a file of one name in the top build folder
  # (pagina_add_viewer(guide ...) making ./guide) are one make target, a
  # circular dependency that rebuilds the viewer every time. Such an output
  # is then a by-product, and a stamp beside the target's own files says
  # when it was made.
  file(RELATIVE_PATH relative_output "${CMAKE_BINARY_DIR}" "${output}")
  if(relative_output STREQUAL target)
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.pagina-made")
    add_custom_command(OUTPUT "${stamp}"
      BYPRODUCTS "${output}"
      COMMAND ${command}
      COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
      DEPENDS ${depends}
      COMMENT "Making the viewer ${name} from ${ARG_SOURCE}"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${stamp}")
  else()
    add_custom_command(OUTPUT "${output}"
      COMMAND ${command}
      DEPENDS ${depends}
      COMMENT "Making the viewer ${name} from ${ARG_SOURCE}"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
  endif()
  if(target_depends)
    add_dependencies(${target} ${target_depends})
  endif()
  set_property(TARGET ${target} PROPERTY PAGINA_VIEWER_FILE "${output}")
endfunction()
