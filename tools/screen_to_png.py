#!/usr/bin/python3
"""Draws a terminal screen dump (from pagina_screen_dump) as a PNG picture.

Each input line is "row column code-point foreground background blink",
colours as palette indices 0-15 of the terminal. The palette is the PC's
own (the viewer maps the PC colours onto the ANSI ones; here they are shown
with the PC's values, read from console/pc_colours.h). Box drawing and
block characters are drawn as lines and rectangles so that they join from
cell to cell; the box drawing's arms are read from console/cp437.h.

Usage: screen_to_png.py DUMP OUTPUT.png [FONT.ttf]
"""

import os
import re
import sys

CONSOLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "console")
PC_COLOURS = os.path.join(CONSOLE, "pc_colours.h")
PC_SCREEN = os.path.join(CONSOLE, "pc_screen.h")
CP437 = os.path.join(CONSOLE, "cp437.h")


def table(text, name, count, entry, rest=""):
    """The entries of the C++ table `name[count]rest = {...};`, each matched
    by the pattern entry."""
    declared = "%s[%d]%s" % (name, count, rest)
    found = re.search(r"\b%s\s*=\s*\{(.*?)\};" % re.escape(declared), text, re.S)
    if not found:
        sys.exit("screen_to_png.py: no table %s in console/" % declared)
    entries = re.findall(entry, found.group(1))
    if len(entries) != count:
        sys.exit("screen_to_png.py: %s in console/ has %d entries, not %d" % (declared, len(entries), count))
    return entries


def ansi_palette():
    """ANSI palette index 0-15 -> the red, green and blue of the PC colour it
    stands for."""
    with open(PC_COLOURS) as source:
        text = source.read()
    vga = [tuple(int(part, 16) for part in rgb)
           for rgb in table(text, "vga_palette", 16, r"\{\s*0x(\w\w),\s*0x(\w\w),\s*0x(\w\w)\s*\}")]
    ansi_of_pc = [int(number) for number in table(text, "ansi_colour", 8, r"\d+")]
    return [vga[ansi_of_pc.index(index & 7) | (index & 8)] for index in range(16)]


def screen_size():
    """The PC screen's rows and columns, from console/pc_screen.h."""
    with open(PC_SCREEN) as source:
        text = source.read()
    size = []
    for name in ("screen_rows", "screen_columns"):
        found = re.search(r"^constexpr int %s = (\d+);" % name, text, re.M)
        if not found:
            sys.exit("screen_to_png.py: no %s in console/pc_screen.h" % name)
        size.append(int(found.group(1)))
    return size


def box_arms():
    """Box drawing: for each character, the weight of its arm to the left,
    right, up and down (0 none, 1 single, 2 double), from the table the web
    page draws them with."""
    with open(CP437) as source:
        text = source.read()
    arms = table(text, "box_arms", 40, r'"([012]{4})"', "[5]")
    box = {}
    for index, (up, down, left, right) in enumerate(arms):
        box[bytes([0xB3 + index]).decode("cp437")] = (int(left), int(right), int(up), int(down))
    return box


PALETTE = ansi_palette()
BOX = box_arms()
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
ROWS, COLUMNS = screen_size()
CELL_W, CELL_H, FONT_SIZE = 11, 22, 18
MARGIN = 12

# Blocks: the part of the cell they fill, as fractions (x0, y0, x1, y1).
BLOCKS = {
    "█": (0, 0, 1, 1), "▀": (0, 0, 1, 0.5), "▄": (0, 0.5, 1, 1),
    "▌": (0, 0, 0.5, 1), "▐": (0.5, 0, 1, 1),
}
# Shades: which pixels of a 2x2 (or 2x4) pattern take the foreground.
SHADES = {
    "░": lambda px, py: px % 2 == 0 and py % 4 == 0 or px % 2 == 1 and py % 4 == 2,
    "▒": lambda px, py: (px + py) % 2 == 0,
    "▓": lambda px, py: not (px % 2 == 0 and py % 4 == 0 or px % 2 == 1 and py % 4 == 2),
}


def draw_shade(draw, x, y, pattern, colour):
    for py in range(CELL_H):
        for px in range(CELL_W):
            if pattern(x + px, y + py):
                draw.point((x + px, y + py), fill=colour)


def draw_box(draw, x, y, char, colour):
    """Draws a box-drawing character from its arms, joining as the PC's
    font does: a double line is two strokes, 2 pixels either side of the
    centre line, and where double lines meet their strokes end at each
    other."""
    left, right, up, down = BOX[char]
    cx, cy = x + CELL_W // 2, y + CELL_H // 2
    g = 2
    vertical = max(up, down)
    horizontal = max(left, right)

    def end(centre, near, far, through, double_across, meets_near):
        # Where a stroke coming from the edge stops near the centre.
        if through or not double_across:
            return centre
        return near if meets_near else far

    for side, weight, opposite in (("l", left, right), ("r", right, left)):
        if not weight:
            continue
        edge = x if side == "l" else x + CELL_W - 1
        near = cx - g if side == "l" else cx + g
        far = cx + g if side == "l" else cx - g
        if weight == 1:
            stop = end(cx, near, far, opposite > 0, vertical == 2, up > 0 and down > 0)
            draw.line([(edge, cy), (stop, cy)], fill=colour)
        else:
            for offset, arm in ((-g, up), (g, down)):
                stop = end(cx, near, far, False, vertical == 2, arm > 0)
                draw.line([(edge, cy + offset), (stop, cy + offset)], fill=colour)
    for side, weight, opposite in (("u", up, down), ("d", down, up)):
        if not weight:
            continue
        edge = y if side == "u" else y + CELL_H - 1
        near = cy - g if side == "u" else cy + g
        far = cy + g if side == "u" else cy - g
        if weight == 1:
            stop = end(cy, near, far, opposite > 0, horizontal == 2, left > 0 and right > 0)
            draw.line([(cx, edge), (cx, stop)], fill=colour)
        else:
            for offset, arm in ((-g, left), (g, right)):
                stop = end(cy, near, far, False, horizontal == 2, arm > 0)
                draw.line([(cx + offset, edge), (cx + offset, stop)], fill=colour)


def render(dump_path, out_path, font_path):
    from PIL import Image, ImageDraw, ImageFont

    cells = {}
    with open(dump_path) as dump:
        for line in dump:
            parts = line.split()
            if len(parts) != 6:
                continue
            row, column, code, fg, bg, blink = parts
            cells[(int(row), int(column))] = (int(code, 16), int(fg), int(bg), blink == "1")
    font = ImageFont.truetype(font_path, FONT_SIZE)
    width = COLUMNS * CELL_W + 2 * MARGIN
    height = ROWS * CELL_H + 2 * MARGIN
    image = Image.new("RGB", (width, height), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    ascent, descent = font.getmetrics()
    baseline_offset = (CELL_H - (ascent + descent)) // 2
    for (row, column), (code, fg, bg, blink) in cells.items():
        x = MARGIN + column * CELL_W
        y = MARGIN + row * CELL_H
        fg_rgb = PALETTE[fg] if 0 <= fg < 16 else PALETTE[7]
        bg_rgb = PALETTE[bg] if 0 <= bg < 16 else PALETTE[0]
        draw.rectangle([x, y, x + CELL_W - 1, y + CELL_H - 1], fill=bg_rgb)
        char = chr(code) if code else " "
        if char in BOX:
            draw_box(draw, x, y, char, fg_rgb)
        elif char in BLOCKS:
            x0, y0, x1, y1 = BLOCKS[char]
            draw.rectangle([x + int(x0 * CELL_W), y + int(y0 * CELL_H),
                            x + int(x1 * CELL_W) - 1, y + int(y1 * CELL_H) - 1], fill=fg_rgb)
        elif char in SHADES:
            draw_shade(draw, x, y, SHADES[char], fg_rgb)
        elif char != " ":
            draw.text((x, y + baseline_offset), char, font=font, fill=fg_rgb)
    image.save(out_path)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    render(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else FONT)
