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
# The builder's arguments are written at configure time into a shell
# script, CMakeFiles/<target>.pagina-build.sh, each quoted as it was given,
# and the build runs that script: a banner, title or option reaches the
# builder whole, whatever it holds (';', $(...), quotes), under every
# generator. SOURCE, BANNER_FILE and a given stub must exist when the
# project is configured, or be made by the build (GENERATED).
#
# Inside this project the builder and the stubs are the project's own
# targets. Elsewhere, find_package(Pagina) loads this file from an
# installed Pagina (PaginaConfig.cmake): the installed pagina-build (or
# PAGINA_BUILD_EXECUTABLE) fills the stubs installed with it. Included
# directly from PREFIX/share/pagina/cmake, it uses that prefix's
# pagina-build, which finds its own stubs.

# The kinds of viewer (their keywords, options, stubs and default names)
# and the DOS name rule: the builder's own table, tools/viewer_kinds.h.
include("${CMAKE_CURRENT_LIST_DIR}/viewer_kinds.cmake")

# The number of edits (a letter added, dropped or changed, or two side by
# side swapped) that make one word the other.
function(pagina_edit_distance a b out_var)
  string(LENGTH "${a}" a_length)
  string(LENGTH "${b}" b_length)
  if(a_length EQUAL 0 OR b_length EQUAL 0)
    math(EXPR distance "${a_length} + ${b_length}")
    set(${out_var} ${distance} PARENT_SCOPE)
    return()
  endif()
  set(previous "")
  foreach(j RANGE ${b_length})
    list(APPEND previous ${j})
  endforeach()
  set(before "")  # the row before previous
  set(a_last "")
  foreach(i RANGE 1 ${a_length})
    math(EXPR i0 "${i} - 1")
    string(SUBSTRING "${a}" ${i0} 1 a_letter)
    set(row ${i})
    set(b_last "")
    foreach(j RANGE 1 ${b_length})
      math(EXPR j0 "${j} - 1")
      string(SUBSTRING "${b}" ${j0} 1 b_letter)
      list(GET previous ${j0} diagonal)
      list(GET previous ${j} above)
      list(GET row ${j0} left)
      if(NOT a_letter STREQUAL b_letter)
        math(EXPR diagonal "${diagonal} + 1")
      endif()
      math(EXPR above "${above} + 1")
      math(EXPR left "${left} + 1")
      set(best ${diagonal})
      if(above LESS best)
        set(best ${above})
      endif()
      if(left LESS best)
        set(best ${left})
      endif()
      if(before AND a_letter STREQUAL b_last AND a_last STREQUAL b_letter AND NOT a_letter STREQUAL b_letter)
        math(EXPR j2 "${j} - 2")
        list(GET before ${j2} swapped)
        math(EXPR swapped "${swapped} + 1")
        if(swapped LESS best)
          set(best ${swapped})
        endif()
      endif()
      list(APPEND row ${best})
      set(b_last "${b_letter}")
    endforeach()
    set(before ${previous})
    set(previous ${row})
    set(a_last "${a_letter}")
  endforeach()
  list(GET previous ${b_length} distance)
  set(${out_var} ${distance} PARENT_SCOPE)
endfunction()

# Stops with the first argument pagina_add_viewer did not take, naming the
# keyword it most likely misspells (one edit from a short keyword, up to a
# third of a long one).
function(pagina_refuse_unknown_arguments target unparsed keywords kinds)
  foreach(word IN LISTS unparsed)
    string(TOUPPER "${word}" upper)
    set(nearest "")
    foreach(keyword IN LISTS keywords)
      pagina_edit_distance("${upper}" "${keyword}" edits)
      if(nearest STREQUAL "" OR edits LESS best)
        set(nearest ${keyword})
        set(best ${edits})
      endif()
    endforeach()
    string(LENGTH "${nearest}" letters)
    math(EXPR allowed "${letters} / 3")
    if(allowed LESS 1)
      set(allowed 1)
    endif()
    if(NOT best GREATER allowed)
      message(FATAL_ERROR "pagina_add_viewer(${target}): unknown keyword ${word}; did you mean ${nearest}?")
    endif()
  endforeach()
  pagina_viewer_kinds()
  list(GET pagina_viewer_kinds 0 default)
  pagina_word_list("${kinds}" and kind_words)
  message(FATAL_ERROR "pagina_add_viewer(${target}): unknown arguments: ${unparsed} (the kinds are ${kind_words}; "
                      "none makes a ${pagina_${default}_what})")
endfunction()

# A list as words: "DOS, WEB and WINDOWS" (with "and"), "DOS or WEB".
function(pagina_word_list words last_word out_var)
  list(POP_BACK words last)
  list(JOIN words ", " text)
  if(words)
    set(text "${text} ${last_word} ")
  endif()
  set(${out_var} "${text}${last}" PARENT_SCOPE)
endfunction()

# Stops when a file the viewer is made from neither exists nor is made by
# the build (a source file marked GENERATED).
function(pagina_require_file target keyword path)
  get_source_file_property(generated "${path}" GENERATED)
  if(NOT EXISTS "${path}" AND NOT generated)
    message(FATAL_ERROR "pagina_add_viewer(${target}): ${keyword} ${path} does not exist")
  endif()
endfunction()

# One argument of the builder's command, quoted for the shell: every byte
# as it is, ';', '$' and quotes included.
function(pagina_shell_quote text out_var)
  string(REPLACE "'" "'\\''" quoted "${text}")
  set(${out_var} "'${quoted}'" PARENT_SCOPE)
endfunction()

function(pagina_add_viewer target)
  # Each kind but the default has its keyword, and each its stub's.
  pagina_viewer_kinds()
  set(kind_keywords "")
  set(stub_keywords "")
  foreach(kind IN LISTS pagina_viewer_kinds)
    if(pagina_${kind}_keyword)
      list(APPEND kind_keywords ${pagina_${kind}_keyword})
    endif()
    list(APPEND stub_keywords ${pagina_${kind}_stub_keyword})
  endforeach()
  set(flags UTF8 ${kind_keywords} KEEP_CONTROLS WERROR)
  set(values SOURCE BANNER BANNER_FILE OUTPUT TABS ${stub_keywords} TITLE)
  set(lists OPTIONS)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "${flags}" "${values}" "${lists}")
  if(ARG_UNPARSED_ARGUMENTS)
    pagina_refuse_unknown_arguments(${target} "${ARG_UNPARSED_ARGUMENTS}" "${flags};${values};${lists}"
                                    "${kind_keywords}")
  endif()
  if(ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "pagina_add_viewer(${target}): ${ARG_KEYWORDS_MISSING_VALUES} given without a value")
  endif()
  if(NOT DEFINED ARG_SOURCE OR ARG_SOURCE STREQUAL "")
    message(FATAL_ERROR "pagina_add_viewer(${target}): SOURCE is required")
  endif()
  if(DEFINED ARG_BANNER AND ARG_BANNER_FILE)
    message(FATAL_ERROR "pagina_add_viewer(${target}): give BANNER or BANNER_FILE, not both")
  endif()
  # The kind: the one whose keyword is given, else the default (the first).
  list(GET pagina_viewer_kinds 0 kind)
  set(given_kinds "")
  foreach(each IN LISTS pagina_viewer_kinds)
    if(pagina_${each}_keyword AND ARG_${pagina_${each}_keyword})
      set(kind ${each})
      list(APPEND given_kinds ${pagina_${each}_keyword})
    endif()
  endforeach()
  list(LENGTH given_kinds given_count)
  if(given_count GREATER 1)
    pagina_word_list("${kind_keywords}" or one_of)
    pagina_word_list("${given_kinds}" and given)
    message(FATAL_ERROR "pagina_add_viewer(${target}): give one of ${one_of}, not ${given}")
  endif()
  get_filename_component(source "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  pagina_require_file(${target} SOURCE "${source}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    pagina_default_viewer_name(${kind} ${target} default_name)
    if(default_name STREQUAL "")
      message(FATAL_ERROR "pagina_add_viewer(${target}): the name makes no DOS name; give OUTPUT "
                          "NAME.${pagina_dos_extension}")
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${default_name}")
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

  # The builder's arguments after the output, each one word whatever it
  # holds (a banner "a;b;c", a title with $(...)): they are written into a
  # script the build runs, never into a make or Ninja rule.
  set(arguments "")
  list(APPEND depends "${source}")
  if(ARG_UTF8)
    list(APPEND arguments --utf8)
  endif()
  if(DEFINED ARG_TABS)
    list(APPEND arguments --tabs "${ARG_TABS}")
  endif()
  if(ARG_KEEP_CONTROLS)
    list(APPEND arguments --keep-controls)
  endif()
  if(ARG_WERROR)
    list(APPEND arguments --werror)
  endif()
  set(text_arguments "")  # BANNER and TITLE, which may hold ';'
  if(ARG_BANNER_FILE)
    get_filename_component(banner_file "${ARG_BANNER_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    pagina_require_file(${target} BANNER_FILE "${banner_file}")
    list(APPEND arguments --banner-file "${banner_file}")
    list(APPEND depends "${banner_file}")
  elseif(DEFINED ARG_BANNER)
    pagina_shell_quote("--banner=${ARG_BANNER}" quoted)
    string(APPEND text_arguments " ${quoted}")
  endif()

  # The kind is said, not left to the output's name (a terminal viewer
  # may be named guide.exe).
  list(APPEND arguments ${pagina_${kind}_option})
  if(pagina_${kind}_takes_title AND DEFINED ARG_TITLE)
    pagina_shell_quote("--title=${ARG_TITLE}" quoted)
    string(APPEND text_arguments " ${quoted}")
  endif()

  # The stub: the one given, else this project's own stub target, else the
  # one installed with the package that find_package(Pagina) found.
  set(stub_keyword ${pagina_${kind}_stub_keyword})
  set(stub_option ${pagina_${kind}_stub_option})
  set(given_stub "${ARG_${stub_keyword}}")
  set(stub_target ${pagina_${kind}_stub_target})
  set(project_stub "${${pagina_${kind}_stub_variable}}")
  set(target_depends "")
  if(given_stub)
    get_filename_component(given_stub "${given_stub}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    pagina_require_file(${target} ${stub_keyword} "${given_stub}")
    list(APPEND arguments ${stub_option} "${given_stub}")
    list(APPEND depends "${given_stub}")
  elseif(TARGET ${stub_target})
    list(APPEND arguments ${stub_option} "${project_stub}")
    list(APPEND depends "${project_stub}")
    list(APPEND target_depends ${stub_target})
  elseif(DEFINED Pagina_${kind}_STUB)
    if(NOT Pagina_${kind}_STUB)
      message(FATAL_ERROR "pagina_add_viewer(${target}): the Pagina found has no ${pagina_${kind}_what} stub "
                          "installed; install one or give it with ${stub_keyword}")
    endif()
    list(APPEND arguments ${stub_option} "${Pagina_${kind}_STUB}")
    list(APPEND depends "${Pagina_${kind}_STUB}")
  endif()

  # Two viewers made into one file would each replace the other.
  get_property(owner GLOBAL PROPERTY "PAGINA_VIEWER_OUTPUT ${output}")
  if(owner)
    message(FATAL_ERROR "pagina_add_viewer(${target}): ${output} is already the output of ${owner}; give OUTPUT")
  endif()
  set_property(GLOBAL PROPERTY "PAGINA_VIEWER_OUTPUT ${output}" ${target})

  # A build-system target and a file of one name in the top build folder
  # (pagina_add_viewer(notes ...) making ./notes) are one name to make
  # (a circular dependency) and to Ninja ("multiple rules generate notes").
  # Such a viewer is made beside the target's own files, and the target
  # copies it into place whenever it differs.
  get_filename_component(name "${output}" NAME)
  file(RELATIVE_PATH relative_output "${CMAKE_BINARY_DIR}" "${output}")
  set(made "${output}")
  if(relative_output STREQUAL target)
    set(made "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.pagina/${name}")
  endif()
  get_filename_component(made_folder "${made}" DIRECTORY)
  set(made_option -o)

  # The script that runs the builder ($1): written at configure time, and
  # only when its text changes, so that a changed banner makes the viewer
  # again and an unchanged one does not.
  string(CONCAT script_text "#!/bin/sh\n# Made by pagina_add_viewer(${target}): the image builder ($1) and the "
                            "viewer's\n# arguments, each exactly as given.\nexec \"$1\"")
  foreach(argument IN LISTS source made_option made arguments)
    pagina_shell_quote("${argument}" quoted)
    string(APPEND script_text " ${quoted}")
  endforeach()
  string(APPEND script_text "${text_arguments}")
  foreach(option IN LISTS ARG_OPTIONS)
    pagina_shell_quote("${option}" quoted)
    string(APPEND script_text " ${quoted}")
  endforeach()
  string(APPEND script_text "\n")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.pagina-build.sh")
  file(WRITE "${script}.new" "${script_text}")
  configure_file("${script}.new" "${script}" COPYONLY)
  file(REMOVE "${script}.new")
  list(APPEND depends "${script}")

  add_custom_command(OUTPUT "${made}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${made_folder}"
    COMMAND /bin/sh "${script}" "${builder}"
    DEPENDS ${depends}
    COMMENT "Making the viewer ${name} from ${ARG_SOURCE}"
    VERBATIM)
  if(made STREQUAL output)
    add_custom_target(${target} ALL DEPENDS "${output}")
  else()
    add_custom_target(${target} ALL
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${made}" "${output}"
      DEPENDS "${made}"
      VERBATIM)
  endif()
  if(target_depends)
    add_dependencies(${target} ${target_depends})
  endif()
  set_property(TARGET ${target} PROPERTY PAGINA_VIEWER_FILE "${output}")
endfunction()
