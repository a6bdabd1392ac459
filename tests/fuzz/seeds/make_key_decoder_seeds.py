#!/usr/bin/env python3
"""Writes the key decoder fuzz target's seed corpus (corpus/key_decoder/):
what common terminals send for keys, alone and run together."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
E = b"\x1b"
seeds = {
    "printable": b"Hello, World! ~`1234567890-=[]\\;',./",
    "controls": bytes(range(0x00, 0x20)) + b"\x7f",
    "lone_escape": E,
    "escape_then_text": E + b"x" + E + E + b"q",
    "xterm_cursor": E + b"[A" + E + b"[B" + E + b"[C" + E + b"[D" + E + b"[H" + E + b"[F",
    "xterm_application": E + b"OA" + E + b"OB" + E + b"OP" + E + b"OQ" + E + b"OM",
    "xterm_modifiers": E + b"[1;5A" + E + b"[1;2B" + E + b"[1;3C" + E + b"[5;5~" + E + b"[1;9D",
    "vt220_tilde": b"".join(E + b"[%d~" % n for n in (1, 2, 3, 4, 5, 6, 11, 15, 17, 21, 23, 24, 34)),
    "rxvt": E + b"[2$" + E + b"[5^" + E + b"[6@" + E + b"[a" + E + b"Oa" + E + E + b"[A",
    "linux_console": E + b"[[A" + E + b"[[E" + E + b"[[Z",
    "modify_other_keys": E + b"[27;5;65~" + E + b"[27;3;97~" + E + b"[97;5u" + E + b"[13;2u",
    "utf8": "é ü ─ ☺ ♥ ß € 😀".encode("utf-8"),
    "utf8_broken": b"\xc3\x28\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff\xfe" + b"\xe2\x94",
    "long_sequence": E + b"[" + b"1;" * 40 + b"A",
    "cut_sequences": E + b"[1;" + E + b"[" + E + b"O",
    "private_and_intermediate": E + b"[?1;2c" + E + b"[ q" + E + b"[>0;1u",
    "mouse_reports": E + b"[M T%" + E + b"[M\xff\xfe\x1b" + E + b"[<0;52;10M" + E + b"[<0;52;10m",
    "reply_strings": E + b"P>|XTerm(388)" + E + b"\\" + E + b"]11;rgb:0/0/0\x07" + E + b"_Gi=1;OK" + E + b"\\"
    + E + b"X" + b"s" * 40 + E + b"\\" + E + b"^pm" + E + b"x",
    "string_introducers_alone": E + b"P" + E + b"]" + E + b"X" + E + b"^" + E + b"_",
    "kitty_events": E + b"[99;5u" + E + b"[99;5:2u" + E + b"[99;5:3u" + E + b"[1;1:3B" + E + b"[97:65;2u",
    "bracketed_paste": E + b"[200~pasted" + E + b"[201~",
    "long_csi_then_key": E + b"[" + b"12;" * 30 + b"Tt",
}
out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "key_decoder")
os.makedirs(out_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
print("%d seeds in %s" % (len(seeds), out_dir))
