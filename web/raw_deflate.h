// Raw deflate data (no zlib or gzip header), as the page's
// DecompressionStream("deflate-raw") inflates it: how the stub carries the
// module and the tables packed with it.
#pragma once
#include <string>

// The bytes deflated at the best compression; empty on failure.
std::string deflated(const std::string& bytes);
