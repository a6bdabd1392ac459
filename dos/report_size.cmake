# Prints the DOS viewer's size figures.
#   cmake -DSTUB=viewer-stub.bin -P report_size.cmake
#       the viewer's code and data (the stub, banner included) against the
#       room below the base the shipped images are written with, its
#       budget: a stub over it is removed and stops the build;
#   cmake -DSTUB=viewer-stub.bin -DCOM=PAGINA1.COM -P report_size.cmake
#       also where the deliverable's image lies and how much of the
#       segment is left above it once the stack has its room.
include(${CMAKE_CURRENT_LIST_DIR}/../document/image_layout.cmake)
set(load_location ${dos_load_location})
set(image_base ${image_base_location})
set(segment_size 65536)

function(word_at hex position out)
  math(EXPR low_at "${position} * 4")
  math(EXPR high_at "${position} * 4 + 2")
  string(SUBSTRING "${hex}" ${low_at} 2 low)
  string(SUBSTRING "${hex}" ${high_at} 2 high)
  math(EXPR value "0x${high}${low}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(hex4 value out)
  math(EXPR text "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${text}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  string(LENGTH "${digits}" length)
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${digits}h" PARENT_SCOPE)
endfunction()

file(SIZE "${STUB}" stub_size)
math(EXPR room "${image_base} - ${load_location}")
math(EXPR stub_end "${load_location} + ${stub_size}")
if(stub_end GREATER image_base)
  set(image_location ${stub_end})
  math(EXPR over "${stub_size} - ${room}")
  set(fit "over by ${over} bytes")
else()
  set(image_location ${image_base})
  math(EXPR left "${room} - ${stub_size}")
  set(fit "${left} bytes to spare")
endif()
hex4(${image_location} image_hex)

if(NOT COM)
  message(STATUS "DOS viewer stub: code+data ${stub_size} bytes of ${room} (${fit}); images at ${image_hex}")
  # The stub's budget is the room below the shipped base: past it every
  # image moves, and the images are no longer the terminal viewers'.
  if(stub_end GREATER image_base)
    hex4(${image_base} base_hex)
    file(REMOVE "${STUB}")
    message(FATAL_ERROR "${STUB}: the DOS viewer stub is ${stub_size} bytes, over its budget of ${room} bytes "
                        "(from the load address to the image base ${base_hex}, image_base_location in "
                        "document/image_layout.h)")
  endif()
  return()
endif()

get_filename_component(name "${COM}" NAME)
math(EXPR header_offset "${image_location} - ${load_location}")
file(READ "${COM}" header OFFSET ${header_offset} LIMIT ${image_header_length} HEX)
word_at("${header}" 0 text_length)
word_at("${header}" 1 entry_count)
math(EXPR image_end "${image_location} + ${image_header_length} + ${text_length} + 2 * ${entry_count}")
math(EXPR segment_left "${segment_size} - ${image_end}")
math(EXPR document_room "${segment_left} - ${stack_room}")
hex4(${image_end} end_hex)
message(STATUS "${name}: code+data ${stub_size} bytes (${fit}); image ${image_hex} to ${end_hex}; "
               "${segment_left} bytes left in the segment, ${document_room} after the ${stack_room}-byte stack room")
