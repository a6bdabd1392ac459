// The markup of the document text: a tilde opens a sequence whose meaning
// the next byte decides (escaped tilde, anchor marker, colour code, dropped
// or plain tilde).
#pragma once
#include <stdint.h>

constexpr uint8_t tilde = 0x7E;
constexpr uint8_t anchor_sign = '#';
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t line_feed = 0x0A;

bool is_hex_digit(uint8_t byte);
// '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15.
uint8_t hex_value(uint8_t byte);
