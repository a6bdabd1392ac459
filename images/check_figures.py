#!/usr/bin/env python3
"""Check the figures of the two shipped Pagina documents.

For each document source this prints the number of lines, the text bytes
the builder produces (every LF becomes CR LF), the longest line in bytes
(markup included), whether the first line is empty, whether only
printable ASCII is used, whether the anchor sign sequence occurs, and
every line whose running attribute does not end at 0x07.  The banner
files are checked too.  The exit status is non-zero if any figure is off.

Usage: check_figures.py [DIRECTORY]   (default: the directory of this script)
"""

import os
import sys

TILDE = 0x7E
HASH = 0x23
DEFAULT_ATTR = 0x07

EXPECTED = {
    "PAGINA1.TXT": {"lines": 1188, "text_bytes": 39985, "longest": 76,
                    "first_empty": True},
    "PAGINA2.TXT": {"lines": 595, "text_bytes": 17041, "longest": 75,
                    "first_empty": None},
}

BANNERS = ["PAGINA1.banner", "PAGINA2.banner"]
BANNER_MAX = 78
SCREEN_WIDTH = 80


def is_hex(b):
    return (0x30 <= b <= 0x39) or (0x41 <= b <= 0x46) or (0x61 <= b <= 0x66)


def scan_line(line, attr):
    """Walk one line's markup as the viewer does.

    Returns (attribute at the end of the line, shown cells, list of notes).
    The byte after the last one of the line is the CR of the CR LF end.
    """
    data = line + b"\r"
    notes = []
    cells = 0
    i = 0
    n = len(line)
    while i < n:
        b = data[i]
        if b != TILDE:
            cells += 1
            i += 1
            continue
        nxt = data[i + 1]
        if nxt == TILDE:
            cells += 1
            i += 2
        elif nxt == HASH:
            notes.append("anchor marker at byte %d" % (i + 1))
            i += 3
        elif is_hex(nxt):
            third = data[i + 2]
            if is_hex(third):
                attr = int(bytes([nxt, third]).decode("ascii"), 16)
                i += 3
            else:
                notes.append("dropped tilde at byte %d" % (i + 1))
                i += 1
        else:
            notes.append("plain tilde at byte %d" % (i + 1))
            cells += 1
            i += 1
    return attr, cells, notes


def check_document(path, expected):
    ok = True
    name = os.path.basename(path)
    with open(path, "rb") as f:
        data = f.read()
    print("%s:" % name)
    if not data.endswith(b"\n"):
        print("  ERROR: the file does not end with LF")
        ok = False
    if b"\r" in data:
        print("  ERROR: the file holds CR bytes")
        ok = False
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    count = len(lines)
    text_bytes = len(data) + data.count(b"\n")
    longest = max((len(l) for l in lines), default=0)
    longest_at = [i + 1 for i, l in enumerate(lines) if len(l) == longest]
    first_empty = bool(lines) and lines[0] == b""
    bad_bytes = [(i + 1, c) for i, l in enumerate(lines)
                 for c in l if not (0x20 <= c <= 0x7E)]
    printable = not bad_bytes
    has_anchor_sign = b"~#" in data

    print("  lines            : %d" % count)
    print("  text bytes       : %d  (file %d bytes)" % (text_bytes, len(data)))
    print("  longest line     : %d bytes  (line %s)"
          % (longest, ", ".join(str(x) for x in longest_at[:5])))
    print("  first line empty : %s" % ("yes" if first_empty else "no"))
    print("  printable ASCII  : %s" % ("yes" if printable else "no"))
    print("  '~#' occurs      : %s" % ("yes" if has_anchor_sign else "no"))

    attr = DEFAULT_ATTR
    open_spans = []
    markup_notes = []
    wide = []
    for number, line in enumerate(lines, 1):
        attr, cells, notes = scan_line(line, attr)
        if attr != DEFAULT_ATTR:
            open_spans.append((number, attr))
        if cells > SCREEN_WIDTH:
            wide.append((number, cells))
        for note in notes:
            markup_notes.append((number, note))
    if open_spans:
        print("  colour spans not closed on their line:")
        for number, a in open_spans:
            print("    line %d ends with attribute %02X" % (number, a))
    else:
        print("  colour spans     : all closed on their own line")
    for number, note in markup_notes:
        print("  ERROR: line %d: %s" % (number, note))
    for number, cells in wide:
        print("  ERROR: line %d shows %d cells" % (number, cells))
    for number, c in bad_bytes[:10]:
        print("  ERROR: line %d holds byte 0x%02X" % (number, c))

    if count != expected["lines"]:
        print("  ERROR: %d lines, expected %d (%+d)"
              % (count, expected["lines"], expected["lines"] - count))
        ok = False
    if text_bytes != expected["text_bytes"]:
        print("  ERROR: %d text bytes, expected %d (%+d)"
              % (text_bytes, expected["text_bytes"],
                 expected["text_bytes"] - text_bytes))
        ok = False
    if longest != expected["longest"]:
        print("  ERROR: longest line %d bytes, expected %d"
              % (longest, expected["longest"]))
        ok = False
    if expected["first_empty"] is not None and \
            first_empty != expected["first_empty"]:
        print("  ERROR: first line empty is %s, expected %s"
              % (first_empty, expected["first_empty"]))
        ok = False
    if not printable or has_anchor_sign or open_spans or markup_notes or wide:
        ok = False
    return ok


def check_banner(path):
    name = os.path.basename(path)
    with open(path, "rb") as f:
        data = f.read()
    if data.endswith(b"\n"):
        data = data[:-1]
    ok = True
    print("%s: %d bytes: \"%s\"" % (name, len(data),
                                   data.decode("ascii", "replace")))
    if b"\n" in data or b"\r" in data:
        print("  ERROR: the banner is more than one line")
        ok = False
    if len(data) > BANNER_MAX:
        print("  ERROR: the banner is longer than %d bytes" % BANNER_MAX)
        ok = False
    if any(not (0x20 <= c <= 0x7E) for c in data):
        print("  ERROR: the banner holds bytes outside printable ASCII")
        ok = False
    return ok


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else \
        os.path.dirname(os.path.abspath(__file__))
    ok = True
    for name, expected in EXPECTED.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print("%s: ERROR: missing" % name)
            ok = False
            continue
        ok = check_document(path, expected) and ok
    for name in BANNERS:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print("%s: ERROR: missing" % name)
            ok = False
            continue
        ok = check_banner(path) and ok
    print("all figures right" if ok else "some figures are off")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
