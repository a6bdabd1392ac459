// Base64 (the standard alphabet, '=' padded) for the web page's embedded
// bytes: written by the page's filler and by the web stub's maker, read
// back by the tests. Header-only, so that the stub maker needs no library.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

inline constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string base64_encode(const uint8_t* bytes, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < size) v |= bytes[i + 2];
        out += base64_digits[v >> 18];
        out += base64_digits[v >> 12 & 63];
        out += i + 1 < size ? base64_digits[v >> 6 & 63] : '=';
        out += i + 2 < size ? base64_digits[v & 63] : '=';
    }
    return out;
}

// The value of one base64 digit, or -1 for any other byte ('=' included).
inline int base64_digit_value(char c) {
    const char* digit = c == 0 ? nullptr : std::strchr(base64_digits, c);
    return digit ? static_cast<int>(digit - base64_digits) : -1;
}
