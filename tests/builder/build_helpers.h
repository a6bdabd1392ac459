// Small helpers for the builder tests: building a text in-process and
// taking the text back out of the image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_document.h"  // text_of: the text an image holds
#include "tools/image_builder.h"

BuildResult build_text(const std::string& source, const BuildOptions& options = {});
BuildOptions utf8_options();
uint16_t word_of(const std::vector<uint8_t>& image, size_t at);
// A made-up terminal stub: "HEAD", one image slot (marker, capacity, an
// empty banner and image area), "TAIL".
std::vector<uint8_t> fake_terminal_stub();
// Appends an empty image slot with the given capacity field.
void append_slot(std::vector<uint8_t>& stub, uint32_t capacity);
// A made-up DOS stub of `size` bytes in a recognisable pattern.
std::vector<uint8_t> fake_dos_stub(size_t size);
// Every message of the result as pagina-build prints it, for file "doc.txt".
std::vector<std::string> messages_of(const BuildResult& result);
