# Prints the web viewer stub's size, the page without a document (its HTML,
# style, script and module), and the module's own; a stub over its budget
# of 40 KiB stops the build, naming the file.
set(budget 40960)
file(SIZE ${STUB} stub_size)
file(SIZE ${MODULE} module_size)
math(EXPR headroom "${budget} - ${stub_size}")
message(STATUS "web viewer stub: ${stub_size} bytes of ${budget} (${headroom} bytes to spare); WebAssembly module: ${module_size} bytes")
if(stub_size GREATER budget)
  file(REMOVE ${STUB})
  message(FATAL_ERROR "the web viewer stub ${STUB} is ${stub_size} bytes, over its budget of ${budget} bytes")
endif()
