// The PC's text colours, in one place: the fields of an attribute byte and
// the colours a VGA shows for them. The terminal writer sends them, the web
// page is made with them (web/stub_maker.cpp) and the screenshot tool
// (tools/screen_to_png.py) reads the two tables below from this file, so
// they keep the form of one entry after another in braces.
#pragma once
#include <stdint.h>

// An attribute byte: the foreground colour 0-15 in bits 0-3 (bit 3 makes
// it bright), the background colour 0-7 in bits 4-6, blink in bit 7. Blink
// never brightens the background.
constexpr uint8_t attr_foreground = 0x0F;
constexpr uint8_t attr_bright = 0x08;
constexpr uint8_t attr_background = 0x70;
constexpr int attr_background_shift = 4;
constexpr uint8_t attr_blink = 0x80;

constexpr uint8_t foreground_colour(uint8_t attr) {
    return attr & attr_foreground;
}
constexpr uint8_t background_colour(uint8_t attr) {
    return static_cast<uint8_t>((attr & attr_background) >> attr_background_shift);
}
constexpr bool blinks(uint8_t attr) {
    return (attr & attr_blink) != 0;
}

// A PC colour number: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
struct VgaRgb {
    uint8_t red, green, blue;
};

// The VGA palette, by PC colour 0-15 (6 is brown, not dark yellow).
inline constexpr VgaRgb vga_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The ANSI colour number (bit 0 red, bit 1 green, bit 2 blue) of each PC
// colour 0-7. A bright PC colour 8-15 is the bright ANSI colour of its
// colour - 8.
inline constexpr uint8_t ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
