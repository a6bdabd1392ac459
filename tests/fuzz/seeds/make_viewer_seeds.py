#!/usr/bin/env python3
"""Writes the viewer fuzz target's seed corpus (corpus/viewer/).

Each seed is a small document and a key script that reaches one part of
the viewer: movement, anchors and markup, find, go to line, the field
editor, print with each DOS outcome, long lines, odd bases.
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
source = open(os.path.join(here, "..", "viewer_fuzz.cpp")).read()
table_text = source[source.index("key_table[] = {"):source.index("};", source.index("key_table[] = {"))]
table = []
for scan, char in re.findall(r"\{(0x[0-9A-Fa-f]+|\d+),\s*('(?:\\.|[^'])'|0x[0-9A-Fa-f]+|\d+)\}", table_text):
    c = ord(char[1]) if char.startswith("'") else int(char, 0)
    table.append((int(scan, 0), c))

K = {
    "esc": (0x01, 0x1B), "enter": (0x1C, 0x0D), "bs": (0x0E, 0x08), "up": (0x48, 0),
    "down": (0x50, 0), "left": (0x4B, 0), "right": (0x4D, 0), "home": (0x47, 0),
    "end": (0x4F, 0), "pgup": (0x49, 0), "pgdn": (0x51, 0), "ins": (0x52, 0), "del": (0x53, 0),
    "T": (0x14, ord("t")), "F": (0x21, ord("f")), "C": (0x2E, ord("c")), "N": (0x31, ord("n")),
}
for n in range(1, 11):
    K["f%d" % n] = (0x3A + n if n < 10 else 0x44, 0)


def key(k):
    if k in table:
        return bytes([table.index(k)])
    return bytes([0xF0, k[0], k[1]])


def keys(*names):
    out = b""
    for name in names:
        if isinstance(name, str) and name in K:
            out += key(K[name])
        elif isinstance(name, str):
            for ch in name:  # typed text: scan code 0x10 stands for any letter key
                out += key((0x10, ord(ch)))
        else:
            out += key(name)
    return out


def seed(flags, base, document, script):
    return bytes([flags, base & 0xFF, base >> 8]) + document + b"\x00" + script


def numbered(count):
    return b"".join(b"Line %d\n" % i for i in range(1, count + 1))


seeds = {
    "movement": seed(4, 0x0CEF, numbered(30),
                     keys("down", "down", "pgdn", "pgdn", "end", "up", "pgup", "pgup", "home",
                          "right", "right", "left", "down", "end", "down", "esc")),
    "short_document": seed(4, 0x0CEF, b"only line",
                           keys("down", "end", "pgdn", "pgup", "up", "home", "esc")),
    "empty_lines": seed(4, 0x0CEF, b"\n\n\n", keys("down", "end", "f1", "F", "x", "enter", "esc")),
    "markup_and_anchors": seed(4, 0x0CEF,
                               b"~1FBlue page ~~ tilde ~1G dropped ~ plain\n"
                               b"first ~#1 anchor and ~#2 two\n"
                               b"end of line marker ~#\n"
                               b"escaped ~~#1 is no anchor, ~#~#1 is\n"
                               b"~4e colour ~#0 ten\n" + numbered(25),
                               keys("f1", "f1", "f1", "f2", "f10", "down", "up", "right", "left",
                                    "f3", "home", "esc")),
    "find": seed(4, 0x0CEF, numbered(40) + b"AAAB [x] {x}\n",
                 keys("F", "line 2", "enter", "C", "C", "F", "enter", "F", "aab", "enter",
                      "F", "esc", "C", "F", "[", "enter", "esc")),
    "go_to_line": seed(4, 0x0CEF, numbered(40),
                       keys("N", "12", "enter", "N", "enter", "N", "41", "enter", "down", "up",
                            "pgdn", "N", "9999", "enter", "N", "  7 x", "enter", "N", "-1",
                            "enter", "N", "esc", "esc")),
    "field_editor": seed(4, 0x0CEF, numbered(5),
                         keys("F", "abc", "left", "left", "ins", "x", "del", "home", "z", "end",
                              "right", "right", "right", "bs", "bs", "bs", "bs",
                              "0123456789" * 7, "enter", "N", "12345", "left", "left", "bs",
                              "enter", "esc")),
    "print_created": seed(4, 0x0CEF, numbered(3) + b"~1F colour\n",
                          keys("T", "LPT1", "enter", "T", "enter", "T", "esc", "T", "enter", "esc")),
    "print_opened": seed(1 | 4, 0x0CEF, numbered(3), keys("T", "out.txt", "enter", "esc")),
    "print_refused": seed(2, 0x0CEF, numbered(3),
                          keys("T", "bad", "enter", "T", "home", "enter", "T", "x" * 70, "enter", "esc")),
    "print_not_console": seed(0, 0x0CEF, numbered(3), keys("T", "PRN", "enter", "esc")),
    # 0x01 k repeats the byte before k * k times: lines far wider than the page.
    "long_lines": seed(4, 0x0CEF,
                       b"A\x01\x20~#1" + b"B\x01\x30~#1\n" + b"short\n" + b"C\x01\x60\n",
                       keys("f1", "right", "left", "f1", "down", "f1", "left", "left", "F", "ccc",
                            "enter", "right", "esc")),
    "low_base": seed(4, 0x0000, numbered(30), keys("end", "f1", "N", "31", "enter", "up", "esc")),
    "high_base": seed(4, 0xFF00, b"x\ny\n", keys("down", "end", "F", "y", "enter", "esc")),
    "raw_keys": seed(4, 0x0CEF, numbered(3),
                     bytes([0xF0, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xF0, 0x1C, 0x0A]) + keys("esc")),
}

out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "viewer")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
print("%d seeds in %s (key table of %d keys)" % (len(seeds), out_dir, len(table)))
