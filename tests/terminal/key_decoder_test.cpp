#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "support/pc_key_cases.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

KeyDecoding decode(const std::string& bytes, bool more_may_come = false) {
    return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), more_may_come);
}

struct Case {
    const char* terminal;
    std::string bytes;
    uint8_t scan;
    uint8_t character;
};

std::string describe(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        out += hex;
    }
    return out;
}

const std::string E = "\x1b";

// What terminals send, and the PC key codes each must give.
const std::vector<Case> sequences = {
    // xterm, tmux: normal and application cursor keys, with modifiers.
    {"xterm", E + "[A", 0x48, 0xE0},       {"xterm", E + "[B", 0x50, 0xE0},
    {"xterm", E + "[C", 0x4D, 0xE0},       {"xterm", E + "[D", 0x4B, 0xE0},
    {"xterm", E + "OA", 0x48, 0xE0},       {"xterm", E + "OB", 0x50, 0xE0},
    {"xterm", E + "OC", 0x4D, 0xE0},       {"xterm", E + "OD", 0x4B, 0xE0},
    {"xterm", E + "[H", 0x47, 0xE0},       {"xterm", E + "[F", 0x4F, 0xE0},
    {"xterm", E + "OH", 0x47, 0xE0},       {"xterm", E + "OF", 0x4F, 0xE0},
    {"xterm", E + "[1;2A", 0x48, 0xE0},    // Shift+Up
    {"xterm", E + "[1;5A", 0x8D, 0xE0},    // Ctrl+Up
    {"xterm", E + "[1;5B", 0x91, 0xE0},    // Ctrl+Down
    {"xterm", E + "[1;5D", 0x73, 0xE0},    // Ctrl+Left
    {"xterm", E + "[1;5C", 0x74, 0xE0},    // Ctrl+Right
    {"xterm", E + "[1;5H", 0x77, 0xE0},    // Ctrl+Home
    {"xterm", E + "[1;5F", 0x75, 0xE0},    // Ctrl+End
    {"xterm", E + "[1;3A", 0x98, 0x00},    // Alt+Up
    {"xterm", E + "[1;3B", 0xA0, 0x00},    // Alt+Down
    {"xterm", E + "[1;3D", 0x9B, 0x00},    // Alt+Left
    {"xterm", E + "[1;3C", 0x9D, 0x00},    // Alt+Right
    {"xterm", E + "[1;9A", 0x98, 0x00},    // Meta+Up, as Alt
    {"xterm", E + "[1;7A", 0x98, 0x00},    // Ctrl+Alt+Up: Alt wins
    {"xterm", E + "[5;5~", 0x84, 0xE0},    // Ctrl+PgUp
    {"xterm", E + "[6;5~", 0x76, 0xE0},    // Ctrl+PgDn
    {"xterm", E + "[2;5~", 0x92, 0xE0},    // Ctrl+Ins
    {"xterm", E + "[3;3~", 0xA3, 0x00},    // Alt+Del
    {"xterm", E + "OP", 0x3B, 0},          {"xterm", E + "OQ", 0x3C, 0},
    {"xterm", E + "OR", 0x3D, 0},          {"xterm", E + "OS", 0x3E, 0},
    {"xterm", E + "[15~", 0x3F, 0},        {"xterm", E + "[17~", 0x40, 0},
    {"xterm", E + "[18~", 0x41, 0},        {"xterm", E + "[19~", 0x42, 0},
    {"xterm", E + "[20~", 0x43, 0},        {"xterm", E + "[21~", 0x44, 0},
    {"xterm", E + "[1;2P", 0x54, 0},       // Shift+F1
    {"xterm", E + "[1;5P", 0x5E, 0},       // Ctrl+F1
    {"xterm", E + "[1;3P", 0x68, 0},       // Alt+F1
    {"xterm", E + "[1;2S", 0x57, 0},       // Shift+F4
    {"xterm", E + "[15;2~", 0x58, 0},      // Shift+F5
    {"xterm", E + "[21;2~", 0x5D, 0},      // Shift+F10
    {"xterm", E + "[21;5~", 0x67, 0},      // Ctrl+F10
    {"xterm", E + "[21;3~", 0x71, 0},      // Alt+F10
    {"xterm", E + "O2P", 0x54, 0},         // old xterm Shift+F1
    {"xterm", E + "O5A", 0x8D, 0xE0},      // old xterm Ctrl+Up
    {"xterm", E + "[Z", 0x0F, 0x00},       // Shift+Tab
    {"xterm", E + "[E", 0x4C, 0x00},       // keypad 5
    {"xterm", E + "OM", 0x1C, 0x0D},       // keypad Enter
    {"xterm", E + "[27;5;127~", 0x0E, 0x7F},  // modifyOtherKeys Ctrl+Backspace
    {"xterm", E + "[127;5u", 0x0E, 0x7F},     // CSI u Ctrl+Backspace
    {"xterm", E + "[27;5;99~", 0x2E, 0x03},   // modifyOtherKeys Ctrl+C
    {"xterm", E + "[27;3;102~", 0x21, 0x00},  // modifyOtherKeys Alt+F
    {"xterm", E + "[13;2u", 0x1C, 0x0D},      // CSI u Shift+Enter
    {"xterm", E + "[27;5;91~", 0x1A, 0x1B},   // modifyOtherKeys Ctrl+[
    {"xterm", E + "[27;5;64~", 0x03, 0x00},   // modifyOtherKeys Ctrl+@
    // VT220, screen, tmux, Linux console: editing keys.
    {"vt220", E + "[1~", 0x47, 0xE0},      {"vt220", E + "[4~", 0x4F, 0xE0},
    {"vt220", E + "[2~", 0x52, 0xE0},      {"vt220", E + "[3~", 0x53, 0xE0},
    {"vt220", E + "[5~", 0x49, 0xE0},      {"vt220", E + "[6~", 0x51, 0xE0},
    // rxvt: Home/End, F1-F4 as CSI 11-14, $ Shift, ^ Ctrl, @ Ctrl+Shift.
    {"rxvt", E + "[7~", 0x47, 0xE0},       {"rxvt", E + "[8~", 0x4F, 0xE0},
    {"rxvt", E + "[11~", 0x3B, 0},         {"rxvt", E + "[12~", 0x3C, 0},
    {"rxvt", E + "[13~", 0x3D, 0},         {"rxvt", E + "[14~", 0x3E, 0},
    {"rxvt", E + "[7^", 0x77, 0xE0},       // Ctrl+Home
    {"rxvt", E + "[8$", 0x4F, 0xE0},       // Shift+End
    {"rxvt", E + "[5^", 0x84, 0xE0},       // Ctrl+PgUp
    {"rxvt", E + "[11^", 0x5E, 0},         // Ctrl+F1
    {"rxvt", E + "[21^", 0x67, 0},         // Ctrl+F10
    {"rxvt", E + "[23~", 0x54, 0},         // Shift+F1
    {"rxvt", E + "[34~", 0x5D, 0},         // Shift+F10
    {"rxvt", E + "[23^", 0x5E, 0},         // Ctrl+Shift+F1: Ctrl wins
    {"rxvt", E + "[3@", 0x93, 0xE0},       // Ctrl+Shift+Del
    {"rxvt", E + "[a", 0x48, 0xE0},        // Shift+Up
    {"rxvt", E + "[d", 0x4B, 0xE0},        // Shift+Left
    {"rxvt", E + "Oa", 0x8D, 0xE0},        // Ctrl+Up
    {"rxvt", E + "Oc", 0x74, 0xE0},        // Ctrl+Right
    {"rxvt", E + E + "[A", 0x98, 0x00},    // Alt+Up
    {"rxvt", E + E + "[6~", 0xA1, 0x00},   // Alt+PgDn
    {"rxvt", E + E + "OP", 0x68, 0x00},    // Alt+F1
    // Linux console: F1-F5.
    {"linux", E + "[[A", 0x3B, 0},         {"linux", E + "[[B", 0x3C, 0},
    {"linux", E + "[[C", 0x3D, 0},         {"linux", E + "[[D", 0x3E, 0},
    {"linux", E + "[[E", 0x3F, 0},         {"linux", E + "[G", 0x4C, 0},
    // Single bytes.
    {"any", "\r", 0x1C, 0x0D},             // Enter
    {"any", "\x7f", 0x0E, 0x08},           // Backspace
    {"any", "\x08", 0x0E, 0x08},           // Backspace / Ctrl+H
    {"any", "\t", 0x0F, 0x09},             // Tab
    {"tmux", "\n", 0x1C, 0x0D},            // keypad Enter (and Ctrl+J): Enter
    {"any", std::string(1, '\0'), 0x03, 0x00},  // Ctrl+@
    {"any", "\x01", 0x1E, 0x01},           // Ctrl+A
    {"any", "\x03", 0x2E, 0x03},           // Ctrl+C: a key, find next
    {"any", "\x06", 0x21, 0x06},           // Ctrl+F
    {"any", "\x0e", 0x31, 0x0E},           // Ctrl+N
    {"any", "\x14", 0x14, 0x14},           // Ctrl+T
    {"any", "\x1a", 0x2C, 0x1A},           // Ctrl+Z
    {"any", "\x1c", 0x2B, 0x1C},           // Ctrl+backslash
    {"any", "\x1d", 0x1B, 0x1D},           // Ctrl+]
    {"any", "\x1f", 0x0C, 0x1F},           // Ctrl+_
    {"any", "a", 0x1E, 'a'},               {"any", "A", 0x1E, 'A'},
    {"any", "t", 0x14, 't'},               {"any", "T", 0x14, 'T'},
    {"any", "f", 0x21, 'f'},               {"any", "c", 0x2E, 'c'},
    {"any", "n", 0x31, 'n'},               {"any", "z", 0x2C, 'z'},
    {"any", "1", 0x02, '1'},               {"any", "0", 0x0B, '0'},
    {"any", "!", 0x02, '!'},               {"any", "@", 0x03, '@'},
    {"any", " ", 0x39, ' '},               {"any", "~", 0x29, '~'},
    {"any", "`", 0x29, '`'},               {"any", "\\", 0x2B, '\\'},
    {"any", "|", 0x2B, '|'},               {"any", "/", 0x35, '/'},
    {"any", "?", 0x35, '?'},               {"any", "-", 0x0C, '-'},
    {"any", "_", 0x0C, '_'},               {"any", "=", 0x0D, '='},
    {"any", "+", 0x0D, '+'},               {"any", "[", 0x1A, '['},
    {"any", "}", 0x1B, '}'},               {"any", ";", 0x27, ';'},
    {"any", "\"", 0x28, '"'},              {"any", ",", 0x33, ','},
    {"any", ">", 0x34, '>'},
    // Alt+key as ESC and the key.
    {"any", E + "f", 0x21, 0x00},          {"any", E + "F", 0x21, 0x00},
    {"any", E + "1", 0x78, 0x00},          {"any", E + "0", 0x81, 0x00},
    {"any", E + "-", 0x82, 0x00},          {"any", E + "=", 0x83, 0x00},
    {"any", E + "!", 0x78, 0x00},          {"any", E + "+", 0x83, 0x00},  // Alt wins over Shift
    {"any", E + "\x01", 0x1E, 0x00},       // Ctrl+Alt+A
    {"any", E + "\r", 0x1C, 0x00},         {"any", E + "\x7f", 0x0E, 0x00},
    {"any", E + "\t", 0xA5, 0x00},         {"kitty", E + "[27;3u", 0x01, 0x00},  // Alt+Esc
    {"any", E + "[", 0x1A, 0x00},          // Alt+[ (ESC [ and nothing after)
    {"any", E + "O", 0x18, 0x00},          // Alt+Shift+O
    // Esc on its own.
    {"any", E, 0x01, 0x1B},
    // UTF-8 characters that code page 437 has: scan 0, the byte.
    {"utf8", "\xc3\xa9", 0x00, 0x82},      // e acute
    {"utf8", "\xc3\x87", 0x00, 0x80},      // C cedilla
    {"utf8", "\xc2\xa3", 0x00, 0x9C},      // pound sign
    {"utf8", "\xe2\x96\x88", 0x00, 0xDB},  // full block
    {"utf8", "\xe2\x94\x80", 0x00, 0xC4},  // box horizontal
    {"utf8", "\xce\xb1", 0x00, 0xE0},      // alpha
    {"utf8", "\xc2\xa0", 0x00, 0xFF},      // no-break space
    {"utf8", "\xe2\x98\xba", 0x00, 0x01},  // the smiley of byte 1
};

TEST(KeyDecoder, SequencesOfEveryTerminalGiveThePcKey) {
    for (const Case& c : sequences) {
        SCOPED_TRACE(std::string(c.terminal) + " " + describe(c.bytes));
        KeyDecoding d = decode(c.bytes);
        EXPECT_TRUE(d.has_key);
        EXPECT_EQ(d.consumed, c.bytes.size());
        EXPECT_EQ(d.key.scan, c.scan);
        EXPECT_EQ(d.key.character, c.character);
    }
}

TEST(KeyDecoder, EverySequenceStopsAtItsEnd) {
    // Two keys in one read: the first takes exactly its own bytes.
    for (const Case& c : sequences) {
        // ESC alone, ESC [ and ESC O are keys only when nothing follows.
        if (c.bytes == E || c.bytes == E + "[" || c.bytes == E + "O") continue;
        SCOPED_TRACE(describe(c.bytes));
        KeyDecoding d = decode(c.bytes + "x", true);
        EXPECT_EQ(d.consumed, c.bytes.size());
        EXPECT_TRUE(d.has_key);
        EXPECT_EQ(d.key.scan, c.scan);
    }
}

TEST(KeyDecoder, ThePartOfASequenceWaitsForTheRest) {
    for (const Case& c : sequences) {
        for (size_t n = 1; n < c.bytes.size(); ++n) {
            std::string part = c.bytes.substr(0, n);
            if (part[0] != '\x1b' && static_cast<unsigned char>(part[0]) < 0x80) continue;
            SCOPED_TRACE(describe(part) + " of " + describe(c.bytes));
            KeyDecoding d = decode(part, true);
            EXPECT_EQ(d.consumed, 0u);
        }
    }
}

TEST(KeyDecoder, LoneEscIsEscOnlyWhenNothingMoreComes) {
    KeyDecoding waiting = decode(E, true);
    EXPECT_EQ(waiting.consumed, 0u);
    KeyDecoding alone = decode(E, false);
    EXPECT_EQ(alone.consumed, 1u);
    ASSERT_TRUE(alone.has_key);
    EXPECT_EQ(alone.key.scan, 0x01);
    EXPECT_EQ(alone.key.character, 0x1B);
    // Esc then a letter typed long after: the caller decoded the Esc when
    // its wait ended; a letter right behind ESC is Alt+letter.
    KeyDecoding alt = decode(E + "x", true);
    EXPECT_EQ(alt.consumed, 2u);
    EXPECT_EQ(alt.key.scan, 0x2D);
    EXPECT_EQ(alt.key.character, 0x00);
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWholeAndDropped) {
    const std::vector<std::string> unknown = {
        E + "[99~",        E + "[200~",     E + "[?1;2c",  E + "[>0;95;0c", E + "[1;2;3;4;5A",
        E + "[5A",         E + "[I",        E + "[O",      E + "[1;2M",     E + "Oz",
        E + "[2 q",        E + "[12;34R",   E + "[[Z",     E + "[9999999~", E + "[57415u",
        E + "O1;5Y",
    };
    for (const std::string& bytes : unknown) {
        SCOPED_TRACE(describe(bytes));
        KeyDecoding d = decode(bytes + "q", true);
        EXPECT_FALSE(d.has_key);
        EXPECT_EQ(d.consumed, bytes.size());
    }
}

TEST(KeyDecoder, ASequenceCutByAnotherEscIsDroppedUpToIt) {
    KeyDecoding d = decode(E + "[1;" + E + "[A", true);
    EXPECT_FALSE(d.has_key);
    EXPECT_EQ(d.consumed, 4u);
    KeyDecoding next = decode(E + "[A", true);
    EXPECT_EQ(next.key.scan, 0x48);
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedWhenNothingMoreComes) {
    for (const std::string& part : {E + "[1;", E + "[15", E + "[[", E + "O5", E + E + "[1"}) {
        SCOPED_TRACE(describe(part));
        KeyDecoding d = decode(part, false);
        EXPECT_FALSE(d.has_key);
        EXPECT_EQ(d.consumed, part.size());
    }
}

TEST(KeyDecoder, ASequenceLongerThanTheLimitIsDroppedAtTheLimitAndItsRestAfter) {
    // Whether it ends later or not, and whether more may come or not: the
    // same answer, so it does not matter how the bytes arrive. The rest
    // is dropped by the next call, up to the final byte.
    std::string params;
    for (int i = 0; i < 20; ++i) params += "1;";
    const std::vector<std::string> long_ones = {
        E + "[" + std::string(100, '1') + "T", E + "[" + params + "A", E + E + "[" + std::string(40, '1') + "~"};
    for (const std::string& bytes : long_ones) {
        SCOPED_TRACE(describe(bytes));
        KeyDecoding at_once = decode(bytes, false);
        KeyDecoding held = decode(bytes.substr(0, longest_key_sequence), true);
        EXPECT_FALSE(at_once.has_key);
        EXPECT_EQ(at_once.consumed, longest_key_sequence);
        EXPECT_EQ(at_once.dropping, Dropping::control_sequence);
        EXPECT_EQ(held.consumed, longest_key_sequence);
        EXPECT_FALSE(held.has_key);
        EXPECT_EQ(held.dropping, Dropping::control_sequence);
        const std::string rest = bytes.substr(longest_key_sequence) + "t";
        KeyDecoding tail = decode_key(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), true,
                                      at_once.dropping);
        EXPECT_FALSE(tail.has_key);
        EXPECT_EQ(tail.consumed, rest.size() - 1);
        EXPECT_EQ(tail.dropping, Dropping::nothing);
    }
}

// Every key in the bytes, decoded all at once; or as they would arrive in
// parts of the given size, with the decoder asked again whenever it needs
// more, and told once all have come.
std::vector<Key> keys_of(const std::string& text, size_t part = 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<Key> keys;
    Dropping dropping = Dropping::nothing;
    size_t at = 0;
    size_t arrived = part == 0 ? text.size() : 0;
    for (int calls = 0; calls < 10000; ++calls) {
        const bool more = arrived < text.size();
        KeyDecoding d = decode_key(bytes + at, arrived - at, more, dropping);
        dropping = d.dropping;
        if (d.has_key) keys.push_back(d.key);
        at += d.consumed;
        if (d.consumed == 0) {
            if (!more) break;
            arrived = std::min(text.size(), arrived + part);
        }
    }
    EXPECT_EQ(at, text.size());
    return keys;
}

std::string describe(const std::vector<Key>& keys) {
    std::string out;
    for (Key k : keys) {
        char code[12];
        snprintf(code, sizeof code, "%02X%02X ", k.scan, k.character);
        out += code;
    }
    return out;
}

TEST(KeyDecoder, TerminalRepliesAndReportsAreDroppedWhole) {
    const std::string up = E + "[A";
    std::string long_title(300, 'N');
    std::string long_csi = E + "[";
    for (int i = 0; i < 30; ++i) long_csi += "12;";
    long_csi += "T";
    struct Dropped {
        const char* what;
        std::string bytes;
    };
    const std::vector<Dropped> cases = {
        {"X10 mouse click at column 52", E + "[M" + " T%"},
        {"X10 mouse report with high bytes", E + "[M" + std::string("\xff\xfe\x1b")},
        {"SGR mouse press and release", E + "[<0;52;10M" + E + "[<0;52;10m"},
        {"DCS version reply", E + "P>|XTerm(388)" + E + "\\"},
        {"DCS status reply", E + "P1$r0;1m" + E + "\\"},
        {"OSC title report ended by ST", E + "]lPagina title" + E + "\\"},
        {"OSC colour reply ended by BEL", E + "]11;rgb:0000/0000/0000\x07"},
        {"OSC longer than the decoder looks at", E + "]l" + long_title + "\x07"},
        {"OSC with UTF-8 and an ESC at the limit", E + "]2;" + std::string(26, 'x') + E + "\\"},
        {"SOS string", E + "Xsomething" + E + "\\"},
        {"PM string", E + "^private" + E + "\\"},
        {"APC graphics reply", E + "_Gi=31;OK" + E + "\\"},
        {"CSI longer than the decoder looks at", long_csi},
        {"device attributes reply", E + "[?64;1;2;6;9;15;18;21;22c"},
        {"kitty release of c", E + "[99;1:3u"},
        {"kitty release of Ctrl+c", E + "[99;5:3u"},
        {"kitty release of Down", E + "[1;1:3B"},
        {"kitty release of PgDn", E + "[6;1:3~"},
        {"bracketed paste markers", E + "[200~" + E + "[201~"},
    };
    for (const Dropped& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + describe(c.bytes));
        const std::string text = c.bytes + up;
        for (size_t part : {0, 1, 3, 16}) {
            SCOPED_TRACE("in parts of " + std::to_string(part));
            std::vector<Key> keys = keys_of(text, part);
            ASSERT_EQ(keys.size(), 1u) << describe(keys);
            EXPECT_EQ(keys[0].scan, 0x48);
            EXPECT_EQ(keys[0].character, 0xE0);
        }
    }
}

TEST(KeyDecoder, KittyPressesAndRepeatsAreKeysReleasesAreNot) {
    // Ctrl+C pressed, repeated once by the typematic, released: two keys.
    std::vector<Key> keys = keys_of(E + "[99;5u" + E + "[99;5:2u" + E + "[99;5:3u");
    ASSERT_EQ(keys.size(), 2u) << describe(keys);
    for (Key k : keys) {
        EXPECT_EQ(k.scan, 0x2E);
        EXPECT_EQ(k.character, 0x03);
    }
    // A press with its event type given, and Shift with a letter.
    keys = keys_of(E + "[1;1:1B" + E + "[97;2u");
    ASSERT_EQ(keys.size(), 2u) << describe(keys);
    EXPECT_EQ(keys[0].scan, 0x50);
    EXPECT_EQ(keys[1].scan, 0x1E);
    EXPECT_EQ(keys[1].character, 'A');
}

TEST(KeyDecoder, WhatIsPastedBetweenTheMarkersArrivesAsTyped) {
    std::vector<Key> keys = keys_of(E + "[200~" + "42" + E + "[201~");
    ASSERT_EQ(keys.size(), 2u) << describe(keys);
    EXPECT_EQ(keys[0].character, '4');
    EXPECT_EQ(keys[1].character, '2');
}

TEST(KeyDecoder, AStringIntroducerAloneIsAltWithItsKey) {
    struct Alone {
        std::string bytes;
        uint8_t scan;
    };
    const std::vector<Alone> cases = {
        {E + "P", 0x19}, {E + "]", 0x1B}, {E + "X", 0x2D}, {E + "^", 0x7D}, {E + "_", 0x82}};
    for (const Alone& c : cases) {
        SCOPED_TRACE(describe(c.bytes));
        EXPECT_EQ(decode(c.bytes, true).consumed, 0u);  // a string may follow
        KeyDecoding d = decode(c.bytes, false);
        ASSERT_TRUE(d.has_key);
        EXPECT_EQ(d.consumed, 2u);
        EXPECT_EQ(d.key.scan, c.scan);
        EXPECT_EQ(d.key.character, 0);
        // Cut short by another key's ESC: the Alt key, then that key.
        std::vector<Key> keys = keys_of(c.bytes + E + "[B");
        ASSERT_EQ(keys.size(), 2u) << describe(keys);
        EXPECT_EQ(keys[0].scan, c.scan);
        EXPECT_EQ(keys[1].scan, 0x50);
    }
}

TEST(KeyDecoder, APauseEndsAStringBeingDropped) {
    // Alt+Shift+P typed, then more keys at once: a string. When the input
    // pauses, the keys after the pause are keys again.
    const std::string start = E + "Pabc";
    EXPECT_EQ(decode(start, true).consumed, 0u);
    KeyDecoding at_pause = decode(start, false);
    EXPECT_FALSE(at_pause.has_key);
    EXPECT_EQ(at_pause.consumed, start.size());
    EXPECT_EQ(at_pause.dropping, Dropping::nothing);

    const std::string longer = E + "P" + std::string(40, 'q');
    KeyDecoding first = decode(longer.substr(0, longest_key_sequence), true);
    EXPECT_EQ(first.consumed, longest_key_sequence);
    ASSERT_EQ(first.dropping, Dropping::string);
    const std::string rest = longer.substr(longest_key_sequence);
    KeyDecoding more = decode_key(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), true, first.dropping);
    EXPECT_FALSE(more.has_key);
    EXPECT_EQ(more.consumed, rest.size());
    EXPECT_EQ(more.dropping, Dropping::string);
    KeyDecoding pause = decode_key(nullptr, 0, false, more.dropping);
    EXPECT_EQ(pause.consumed, 0u);
    EXPECT_EQ(pause.dropping, Dropping::nothing);
    KeyDecoding after = decode_key(reinterpret_cast<const uint8_t*>("t"), 1, true, pause.dropping);
    ASSERT_TRUE(after.has_key);
    EXPECT_EQ(after.key.scan, 0x14);
}

TEST(KeyDecoder, Utf8WithoutACodePage437GlyphOrMalformedIsDropped) {
    struct Dropped {
        std::string bytes;
        size_t consumed;
    };
    const std::vector<Dropped> cases = {
        {"\xe2\x82\xac", 3},      // euro sign: not in code page 437
        {"\xf0\x9f\x98\x80", 4},  // emoji
        {"\x80", 1},              // stray continuation byte
        {"\xc0\xaf", 1},          // overlong lead byte
        {"\xe0\x80\xaf", 1},      // overlong three-byte form
        {"\xed\xa0\x80", 1},      // surrogate
        {"\xff", 1},
        {"\xc3" "a", 1},          // lead byte without its continuation
    };
    for (const Dropped& c : cases) {
        SCOPED_TRACE(describe(c.bytes));
        KeyDecoding d = decode(c.bytes, false);
        EXPECT_FALSE(d.has_key);
        EXPECT_EQ(d.consumed, c.consumed);
    }
    EXPECT_EQ(decode("\xe2\x96", true).consumed, 0u);  // the rest may come
    EXPECT_EQ(decode("\xe2\x96", false).consumed, 2u);
}

// What an xterm sends for a key of the PC keyboard table, with the
// modifier parameter where one is needed (Shift 2, Alt 3, Ctrl 5), or ""
// for a key a terminal does not tell apart: the keypad's keys but 5 send
// what the main block's do, and F11 and F12 the codes this decoder reads
// as Shift+F1 and Shift+F2.
std::string terminal_bytes(const pagina_test::PcKeyCase& c) {
    using namespace pc_keyboard;
    using K = pagina_test::PcKeyCase;
    const int m = c.form == shift ? 2 : c.form == alt ? 3 : c.form == ctrl ? 5 : 1;
    const std::string mod = std::to_string(m);
    auto letter = [&](char final) { return m == 1 ? E + "[" + final : E + "[1;" + mod + final; };
    auto tilde = [&](int n) { return E + "[" + std::to_string(n) + (m == 1 ? "" : ";" + mod) + "~"; };
    auto character = [&](int code, const std::string& alone) {
        if (c.form == plain) return alone;
        if (c.form == alt) return E + alone;
        return E + "[" + std::to_string(code) + ";" + mod + "u";
    };
    if (c.kind == K::keypad) {
        if (c.key != 5 || c.num_lock || c.form == shift) return "";
        return letter('E');
    }
    if (c.kind == K::typing) {
        const std::string base(1, static_cast<char>(c.key));
        switch (c.form) {
            case plain: return base;
            case shift: return std::string(1, static_cast<char>(c.character));
            case ctrl: return E + "[27;5;" + std::to_string(c.key) + "~";
            default: return E + base;
        }
    }
    constexpr int function_numbers[] = {15, 17, 18, 19, 20, 21};
    switch (c.key) {
        case Named::up: return letter('A');
        case Named::down: return letter('B');
        case Named::right: return letter('C');
        case Named::left: return letter('D');
        case Named::home: return letter('H');
        case Named::end: return letter('F');
        case Named::page_up: return tilde(5);
        case Named::page_down: return tilde(6);
        case Named::insert: return tilde(2);
        case Named::del: return tilde(3);
        case Named::f1: case Named::f2: case Named::f3: case Named::f4:
            return m == 1 ? E + "O" + static_cast<char>('P' + c.key - Named::f1)
                          : letter(static_cast<char>('P' + c.key - Named::f1));
        case Named::f5: case Named::f6: case Named::f7: case Named::f8: case Named::f9: case Named::f10:
            return tilde(function_numbers[c.key - Named::f5]);
        case Named::escape: return c.form == alt ? E + "[27;3u" : character(27, E);
        case Named::enter: return character(13, "\r");
        case Named::backspace: return character(127, "\x7f");
        case Named::tab: return c.form == shift ? E + "[Z" : character(9, "\t");
        case Named::space: return character(32, " ");
        default: return "";
    }
}

// Decodes what a terminal sends for each case of the PC keyboard table
// (bytes_of gives "" for a key it does not send) and checks it against
// the BIOS's codes; gives how many cases were sent.
int check_key_cases(std::string (*bytes_of)(const pagina_test::PcKeyCase&)) {
    int checked = 0;
    for (const pagina_test::PcKeyCase& c : pagina_test::pc_key_cases()) {
        const std::string bytes = bytes_of(c);
        if (bytes.empty()) continue;
        SCOPED_TRACE(std::string(c.name) + ": " + describe(bytes));
        KeyDecoding d = decode(bytes);
        EXPECT_EQ(d.consumed, bytes.size());
        EXPECT_EQ(d.has_key, c.has_key);
        ++checked;
        if (!c.has_key || !d.has_key) continue;
        EXPECT_EQ(d.key.scan, c.scan);
        EXPECT_EQ(d.key.character, c.character);
    }
    return checked;
}

TEST(KeyDecoder, GivesWhatTheBiosGivesForEveryKeyATerminalTellsApart) {
    EXPECT_GT(check_key_cases(terminal_bytes), 0);
}

// What kitty sends, with its keyboard protocol's flags pushed, for a key of
// the PC keyboard table on the keypad: the keypad's code (CSI code;m u),
// a digit's where the key gives the digit (Num Lock on, or off with Shift)
// and the movement key's otherwise, with Num Lock's modifier bit (128)
// where it is on. "" for the keys that are not on the keypad.
std::string kitty_keypad_bytes(const pagina_test::PcKeyCase& c) {
    using namespace pc_keyboard;
    using K = pagina_test::PcKeyCase;
    int m = 1 + (c.form == shift ? 1 : c.form == alt ? 2 : c.form == ctrl ? 4 : 0) + (c.num_lock ? 128 : 0);
    int code = 0;
    if (c.kind == K::keypad) {
        // KP_INSERT, KP_END, KP_DOWN, KP_PAGE_DOWN, KP_LEFT, KP_BEGIN,
        // KP_RIGHT, KP_HOME, KP_UP, KP_PAGE_UP, KP_DELETE.
        constexpr int movement[11] = {57425, 57424, 57420, 57422, 57417, 57427,
                                      57418, 57423, 57419, 57421, 57426};
        bool digit = c.num_lock != (c.form == shift);
        code = digit ? 57399 + c.key : movement[c.key];
    } else if (c.kind == K::named) {
        switch (c.key) {
            case Named::keypad_slash: code = 57410; break;
            case Named::keypad_star: code = 57411; break;
            case Named::keypad_minus: code = 57412; break;
            case Named::keypad_plus: code = 57413; break;
            case Named::keypad_enter: code = 57414; break;
            default: return "";
        }
    } else {
        return "";
    }
    char bytes[32];
    if (m == 1) {
        snprintf(bytes, sizeof bytes, "\x1b[%du", code);
    } else {
        snprintf(bytes, sizeof bytes, "\x1b[%d;%du", code, m);
    }
    return bytes;
}

TEST(KeyDecoder, KittyKeypadCodesGiveWhatTheBiosGives) {
    EXPECT_GT(check_key_cases(kitty_keypad_bytes), 10);
    // Press and repeat events are the key; a release, the modifier keys
    // alone (LEFT_SHIFT, RIGHT_CONTROL, LEFT_ALT, LEFT_SUPER) and the
    // keypad keys the PC lacks (KP_EQUAL, KP_SEPARATOR) give nothing.
    KeyDecoding up = decode(E + "[57419;1:2u");
    ASSERT_TRUE(up.has_key);
    EXPECT_EQ(up.key.scan, 0x48);
    EXPECT_EQ(up.key.character, 0x00);
    const std::vector<std::string> nothing = {E + "[57419;1:3u", E + "[57441;2u", E + "[57448;5u",
                                              E + "[57443;3:1u", E + "[57444;9u", E + "[57415u",
                                              E + "[57416;129u"};
    for (const std::string& none : nothing) {
        SCOPED_TRACE(describe(none));
        KeyDecoding d = decode(none);
        EXPECT_FALSE(d.has_key);
        EXPECT_EQ(d.consumed, none.size());
    }
    // Caps Lock and Num Lock bits do not change a key: Down with Num Lock
    // on, 'n' with Caps Lock on (CSI 110;65 u) and Ctrl+Down with both.
    EXPECT_EQ(decode(E + "[1;129B").key.scan, 0x50);
    EXPECT_EQ(decode(E + "[110;65u").key.character, 'n');
    EXPECT_EQ(decode(E + "[1;197B").key.scan, 0x91);
}

// Esc typed twice quickly arrives as two ESC bytes: two Escs, each after
// the decoder's wait. ESC and a letter within the wait stay Alt with it.
TEST(KeyDecoder, TwoEscBytesAreTwoEscs) {
    EXPECT_EQ(decode(E + E, true).consumed, 0u);
    const std::vector<std::string> twice = {E + E, E + E + "x"};
    for (const std::string& bytes : twice) {
        SCOPED_TRACE(describe(bytes));
        KeyDecoding first = decode(bytes, false);
        ASSERT_TRUE(first.has_key);
        EXPECT_EQ(first.consumed, 1u);
        EXPECT_EQ(first.key.scan, 0x01);
        EXPECT_EQ(first.key.character, 0x1B);
    }
    KeyDecoding second = decode(E, false);
    EXPECT_EQ(second.key.character, 0x1B);
    KeyDecoding alt_x = decode(E + "x", true);
    EXPECT_EQ(alt_x.consumed, 2u);
    EXPECT_EQ(alt_x.key.scan, 0x2D);
    EXPECT_EQ(alt_x.key.character, 0x00);
}

// Arbitrary bytes: every call consumes at least one byte and at most what
// it was given, and every key has a scan code or a character.
TEST(KeyDecoder, ArbitraryBytesAreAllConsumed) {
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(1 + random() % 24);
        for (uint8_t& b : bytes) {
            uint32_t pick = random() % 4;
            b = pick == 0 ? 0x1B : pick == 1 ? static_cast<uint8_t>("[O;~$^@0123456789ABP"[random() % 20])
                                              : static_cast<uint8_t>(random());
        }
        size_t at = 0;
        int calls = 0;
        while (at < bytes.size()) {
            KeyDecoding d = decode_key(bytes.data() + at, bytes.size() - at, false);
            ASSERT_GE(d.consumed, 1u);
            ASSERT_LE(d.consumed, bytes.size() - at);
            if (d.has_key) {
                EXPECT_TRUE(d.key.scan != 0 || d.key.character != 0);
            }
            at += d.consumed;
            ASSERT_LT(++calls, 100);
        }
    }
}

}  // namespace
