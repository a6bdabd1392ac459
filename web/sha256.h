// SHA-256 (FIPS 180-4): the page's policy names its inline style and
// script by their hashes.
#pragma once
#include <string>

// The 32-byte digest of the message.
std::string sha256(const std::string& message);
