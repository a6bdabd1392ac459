/*
 * Two readings of the same markup: read_markup classifies one step at a byte and leaves advancing
 * to its caller, while the anchor search scans for markers by itself and relies on a carriage
 * return to stop.
 */
#include "document/markup.h"

int8_t hex_digit_value(uint8_t byte) {
    if (byte >= '0' && byte <= '9') return static_cast<int8_t>(byte - '0');
    // Setting bit 20h folds upper case onto lower: 41h becomes 61h.
    const uint8_t letter = static_cast<uint8_t>(byte | 0x20);
    if (letter >= 'a' && letter <= 'f') return static_cast<int8_t>(letter - 'a' + 10);
    return -1;
}

MarkupStep read_markup(const uint8_t* at) {
    const uint8_t byte = at[0];
    if (byte == carriage_return || byte == line_feed) return {MarkupStep::line_end, byte};
    if (byte != tilde) return {MarkupStep::shown, byte};
    // The third byte is read only after '#' or a hex digit, so a line end right after the tilde is
    // not passed.
    const uint8_t next = at[1];
    if (next == tilde) return {MarkupStep::escaped_tilde, tilde};
    if (next == anchor_sign) return {MarkupStep::anchor, at[2]};
    const int8_t high = hex_digit_value(next);
    if (high < 0) return {MarkupStep::shown, tilde};  // the byte after it is read afresh
    const int8_t low = hex_digit_value(at[2]);
    if (low < 0) return {MarkupStep::dropped_tilde, next};
    return {MarkupStep::colour_code, static_cast<uint8_t>(high * 16 + low)};
}

const uint8_t* next_anchor_marker(const uint8_t* p) {
    for (; *p != carriage_return; ++p) {
        if (p[0] != tilde) continue;
        if (p[1] == tilde) {
            // With the loop's own step this passes both tildes, so "~~#1" holds no marker.
            ++p;  // an escaped tilde opens nothing
        } else if (p[1] == anchor_sign) {
            return p[2] == carriage_return ? nullptr : p;
        }
    }
    return nullptr;
}

const uint8_t* find_anchor_in_line(const uint8_t* from, uint8_t anchor_name) {
    for (const uint8_t* marker = from; (marker = next_anchor_marker(marker)) != nullptr; marker += 2) {
        if (marker[2] == anchor_name) return marker;
    }
    return nullptr;
}
