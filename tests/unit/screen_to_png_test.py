#!/usr/bin/python3
"""The screenshot tool's colours and box shapes, which it reads from the
console's tables: checked against what is known of the PC apart from them.

Usage: screen_to_png_test.py TOOLS_DIR
"""

import sys
import unicodedata
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, sys.argv.pop(1))
import screen_to_png  # noqa: E402


def arms_from_name(character):
    """The arms (left, right, up, down) a box-drawing character's Unicode
    name gives it: "BOX DRAWINGS DOWN SINGLE AND LEFT DOUBLE" is a single
    arm down and a double one left."""
    words = unicodedata.name(character).removeprefix("BOX DRAWINGS ").split()
    weights = {"LIGHT": 1, "SINGLE": 1, "DOUBLE": 2}
    sides = {"LEFT": ["left"], "RIGHT": ["right"], "UP": ["up"], "DOWN": ["down"],
             "HORIZONTAL": ["left", "right"], "VERTICAL": ["up", "down"]}
    overall = weights.get(words[0])
    if overall:
        words = words[1:]
    arms = {"left": 0, "right": 0, "up": 0, "down": 0}
    for part in " ".join(words).split(" AND "):
        side, *weight = part.split()
        for arm in sides[side]:
            arms[arm] = weights[weight[0]] if weight else overall
    return (arms["left"], arms["right"], arms["up"], arms["down"])


class ScreenToPng(unittest.TestCase):
    def test_each_ansi_index_is_painted_in_the_pc_colour_it_stands_for(self):
        # ANSI numbers red as bit 0 and blue as bit 2, the PC the other way
        # round; ANSI's dark yellow stands for the PC's brown.
        cases = [(0, "000000"), (1, "AA0000"), (2, "00AA00"), (3, "AA5500"),
                 (4, "0000AA"), (5, "AA00AA"), (6, "00AAAA"), (7, "AAAAAA"),
                 (8, "555555"), (9, "FF5555"), (10, "55FF55"), (11, "FFFF55"),
                 (12, "5555FF"), (13, "FF55FF"), (14, "55FFFF"), (15, "FFFFFF")]
        for index, rgb in cases:
            with self.subTest(index=index):
                self.assertEqual(screen_to_png.PALETTE[index],
                                 tuple(int(rgb[i:i + 2], 16) for i in (0, 2, 4)))

    def test_every_box_glyph_has_the_arms_its_unicode_name_gives(self):
        self.assertEqual(len(screen_to_png.BOX), 40)
        for byte in range(0xB3, 0xDB):
            character = bytes([byte]).decode("cp437")
            with self.subTest(byte=hex(byte), character=character):
                self.assertEqual(screen_to_png.BOX[character], arms_from_name(character))


if __name__ == "__main__":
    unittest.main()
