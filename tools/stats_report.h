// pagina-build --stats: the document's figures on standard output.
#pragma once
#include <cstdint>

#include "tools/image_builder.h"

// Prints the figures of an image whose first byte lies at `base`; fails
// when standard output can't be written.
void print_stats(const DocumentStats& stats, uint32_t base);

// A failed write to standard output is an error like any other.
void finish_standard_output();
