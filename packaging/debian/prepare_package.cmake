# Run by CPack once the install is staged, before the .deb is made: adds
# what a Debian package carries besides the installed files, in the
# places Debian looks for them, and compresses the manual page as Debian
# ships manuals.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/pagina")
if(NOT EXISTS "${root}/bin/pagina-build")
  message(FATAL_ERROR "the staged install in ${root} has no bin/pagina-build")
endif()

# Compressed as Debian wants it: the best compression, no name or time
# stamp in the file, so the package is the same from one build to the next.
function(compress source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(manual "${root}/${CPACK_PAGINA_MANUAL}")
compress("${manual}" "${manual}.gz")
file(REMOVE "${manual}")

file(MAKE_DIRECTORY "${doc}")
compress("${CPACK_PAGINA_DEBIAN_FILES}/changelog" "${doc}/changelog.Debian.gz")
file(COPY_FILE "${CPACK_PAGINA_DEBIAN_FILES}/copyright" "${doc}/copyright")
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_PAGINA_DEBIAN_FILES}/lintian-overrides" "${root}/share/lintian/overrides/pagina")
