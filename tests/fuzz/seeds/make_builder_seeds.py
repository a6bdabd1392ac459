#!/usr/bin/env python3
"""Writes the builder fuzz target's seed corpus (corpus/builder/).

The first byte of each seed chooses the options: bit 0 UTF-8, bits 1-2 the
tab size (0, 1, 4, 8), bit 3 keep control characters, bit 4 warnings are
errors, bits 5-7 the base location.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
UTF8, TAB0, TAB1, TAB4, TAB8, KEEP, WERROR = 1, 0, 2, 4, 6, 8, 16


def base(n):
    return n << 5  # 0: 0x0CEF, 1: 0x0100, 2: 0, 3: 0x4000, 4: 0xE000, 5: 0xF7F0, 6: 0xFFFF, 7: beyond


def seed(options, text):
    return bytes([options]) + (text.encode("utf-8") if isinstance(text, str) else text)


guide = open(os.path.join(here, "..", "..", "..", "images", "PAGINA2.TXT"), "rb").read()
seeds = {
    "plain_lf": seed(TAB8, b"First line\nSecond line\n\nFourth after an empty one\n"),
    "crlf_and_last_line_open": seed(TAB8, b"one\r\ntwo\r\nthree"),
    "raw_kept_everything": seed(KEEP | TAB0, b"\x00\x01\x1a\x7f\x1b\tbytes\xb0\xdb\n"),
    "lone_cr": seed(TAB8, b"a line\rwith a lone CR\n"),
    "empty": seed(TAB8, b""),
    "only_line_end": seed(KEEP | TAB0, b"\n"),
    "markup": seed(TAB8, b"~1FBlue ~~ tilde ~1G dropped ~ plain ~#1 anchor ~#\n~#x odd name ~11 same colours\n"),
    "tabs": seed(TAB4, b"\tindented\n~1F\tafter colour\n~#\tname is a tab\nab\tc\td\n"),
    "tab_one": seed(TAB1 | WERROR, b"x\ty\n"),
    "controls_refused": seed(TAB8, b"bell \x07 here\nescape \x1b[0m\n"),
    "utf8_cp437": seed(UTF8 | TAB8, "\ufeffCaf\u00e9 \u2500\u2502\u250c\u2510 \u263a\u2665 \u00df\u03b2 \u00b5\u03bc\n"),
    "utf8_no_glyph": seed(UTF8 | TAB8, "emoji \U0001F600 and \u20ac\n"),
    "utf8_invalid": seed(UTF8 | TAB8, b"bad \xc3\x28 \xed\xa0\x80 \xf8\x88\x80\x80\x80 \xc0\xaf\n"),
    "utf8_taken_raw": seed(TAB8, "looks like UTF-8: \u00e9\n"),
    "utf8_line_end_glyph": seed(UTF8 | TAB8, "\u25d9 is byte 0x0A, \u266a is 0x0D\n"),
    "low_base": seed(base(1) | TAB8, b"at 0x0100\n"),
    "zero_base": seed(base(2) | KEEP | TAB0, b"at 0\n"),
    "high_base_too_big": seed(base(5) | TAB8, b"x" * 40 + b"\n"),
    "base_beyond_segment": seed(base(7) | TAB8, b"nothing fits\n"),
    "guide": seed(TAB8, guide),
    "guide_as_utf8_werror": seed(UTF8 | TAB8 | WERROR, guide[:4000]),
    "too_large": seed(KEEP | TAB0, (b"x" * 78 + b"\r\n") * 800),
    "long_line": seed(TAB8, b"y" * 40000 + b"~#1\n"),
}

out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "builder")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
print("%d seeds in %s" % (len(seeds), out_dir))
