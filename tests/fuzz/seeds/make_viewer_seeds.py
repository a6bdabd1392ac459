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
root = os.path.join(here, "..", "..", "..")


def constants(path):
    """The constexpr numbers a header defines, by name."""
    text = open(os.path.join(root, path)).read()
    return {name: int(value, 0)
            for name, value in re.findall(r"constexpr uint(?:8|16)_t (\w+) = (0x[0-9A-Fa-f]+|\d+);", text)}


pc_key = constants("console/pc_keys.h")
image_base = constants("document/image_layout.h")["image_base_location"]


def number(token):
    token = token.strip()
    if token.startswith("'"):
        return ord(token[1:-1].encode().decode("unicode_escape"))
    call = re.fullmatch(r"scan_of_f\((\d+)\)", token)
    if call:
        return pc_key["scan_f1"] + int(call.group(1)) - 1
    if token in pc_key:
        return pc_key[token]
    return int(token, 0)


source = open(os.path.join(here, "..", "viewer_fuzz.cpp")).read()
table_text = source[source.index("key_table[] = {"):source.index("};", source.index("key_table[] = {"))]
table = [(number(scan), number(char))
         for scan, char in re.findall(r"\{([^{},]+),\s*('(?:\\.|[^'])'|[^{},]+)\}", table_text)]

P = pc_key
K = {
    "esc": (P["scan_esc"], P["char_esc"]), "enter": (P["scan_enter"], P["char_enter"]),
    "bs": (P["scan_backspace"], P["char_backspace"]), "up": (P["scan_up"], 0), "down": (P["scan_down"], 0),
    "left": (P["scan_left"], 0), "right": (P["scan_right"], 0), "home": (P["scan_home"], 0),
    "end": (P["scan_end"], 0), "pgup": (P["scan_page_up"], 0), "pgdn": (P["scan_page_down"], 0),
    "ins": (P["scan_ins"], 0), "del": (P["scan_del"], 0),
    "T": (P["scan_t"], ord("t")), "F": (P["scan_f"], ord("f")), "C": (P["scan_c"], ord("c")),
    "N": (P["scan_n"], ord("n")),
}
for n in range(1, 11):
    K["f%d" % n] = (P["scan_f1"] + n - 1, 0)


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
    "movement": seed(4, image_base, numbered(30),
                     keys("down", "down", "pgdn", "pgdn", "end", "up", "pgup", "pgup", "home",
                          "right", "right", "left", "down", "end", "down", "esc")),
    "short_document": seed(4, image_base, b"only line",
                           keys("down", "end", "pgdn", "pgup", "up", "home", "esc")),
    "empty_lines": seed(4, image_base, b"\n\n\n", keys("down", "end", "f1", "F", "x", "enter", "esc")),
    "markup_and_anchors": seed(4, image_base,
                               b"~1FBlue page ~~ tilde ~1G dropped ~ plain\n"
                               b"first ~#1 anchor and ~#2 two\n"
                               b"end of line marker ~#\n"
                               b"escaped ~~#1 is no anchor, ~#~#1 is\n"
                               b"~4e colour ~#0 ten\n" + numbered(25),
                               keys("f1", "f1", "f1", "f2", "f10", "down", "up", "right", "left",
                                    "f3", "home", "esc")),
    "find": seed(4, image_base, numbered(40) + b"AAAB [x] {x}\n",
                 keys("F", "line 2", "enter", "C", "C", "F", "enter", "F", "aab", "enter",
                      "F", "esc", "C", "F", "[", "enter", "esc")),
    "go_to_line": seed(4, image_base, numbered(40),
                       keys("N", "12", "enter", "N", "enter", "N", "41", "enter", "down", "up",
                            "pgdn", "N", "9999", "enter", "N", "  7 x", "enter", "N", "-1",
                            "enter", "N", "esc", "esc")),
    "field_editor": seed(4, image_base, numbered(5),
                         keys("F", "abc", "left", "left", "ins", "x", "del", "home", "z", "end",
                              "right", "right", "right", "bs", "bs", "bs", "bs",
                              "0123456789" * 7, "enter", "N", "12345", "left", "left", "bs",
                              "enter", "esc")),
    "print_created": seed(4, image_base, numbered(3) + b"~1F colour\n",
                          keys("T", "LPT1", "enter", "T", "enter", "T", "esc", "T", "enter", "esc")),
    "print_opened": seed(1 | 4, image_base, numbered(3), keys("T", "out.txt", "enter", "esc")),
    "print_refused": seed(2, image_base, numbered(3),
                          keys("T", "bad", "enter", "T", "home", "enter", "T", "x" * 70, "enter", "esc")),
    "print_not_console": seed(0, image_base, numbered(3), keys("T", "PRN", "enter", "esc")),
    # 0x01 k repeats the byte before k * k times: lines far wider than the page.
    "long_lines": seed(4, image_base,
                       b"A\x01\x20~#1" + b"B\x01\x30~#1\n" + b"short\n" + b"C\x01\x60\n",
                       keys("f1", "right", "left", "f1", "down", "f1", "left", "left", "F", "ccc",
                            "enter", "right", "esc")),
    "low_base": seed(4, 0x0000, numbered(30), keys("end", "f1", "N", "31", "enter", "up", "esc")),
    "high_base": seed(4, 0xFF00, b"x\ny\n", keys("down", "end", "F", "y", "enter", "esc")),
    "raw_keys": seed(4, image_base, numbered(3),
                     bytes([0xF0, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xF0, 0x1C, 0x0A]) + keys("esc")),
}

out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "viewer")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
print("%d seeds in %s (key table of %d keys)" % (len(seeds), out_dir, len(table)))
