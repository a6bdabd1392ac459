# Prints the web viewer stub's size: the page without a document (its HTML,
# style, script and module), and the module's own size.
file(SIZE ${STUB} stub_size)
file(SIZE ${MODULE} module_size)
message(STATUS "web viewer stub: ${stub_size} bytes (limit 24,576); WebAssembly module: ${module_size} bytes")
