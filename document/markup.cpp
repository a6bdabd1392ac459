#include "document/markup.h"

bool is_hex_digit(uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
           (byte >= 'a' && byte <= 'f');
}

uint8_t hex_value(uint8_t byte) {
    if (byte <= '9') return static_cast<uint8_t>(byte - '0');
    return static_cast<uint8_t>((byte | 0x20) - 'a' + 10);
}
