# After the tests: a pagina package the installing test put on the system
# and could not take away itself (its process died) is purged. The test
# leaves the marker file only while its package is installed, so a pagina
# package installed otherwise is never touched.
# cmake -DMARKER=... -P remove_package.cmake
if(EXISTS "${MARKER}")
  execute_process(COMMAND apt-get purge --yes -o DPkg::Lock::Timeout=300 pagina RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "apt-get purge pagina failed (${status})")
  endif()
  file(REMOVE "${MARKER}")
  message(STATUS "purged the pagina package a test left installed")
endif()
