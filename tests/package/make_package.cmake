# The tests' package, made once for all of them (a ctest fixture):
# cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DFOLDER=... -P make_package.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${FOLDER}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${status})")
endif()
