#!/usr/bin/env python3
"""Draws the Color Balance palette's pictures as the button bitmaps are laid
out (24-bit, two columns of 16 x 16 cells: the mask, white with the shape in
black, and the picture on black; one row of cells per picture):
colour_balance_tone.bmp, darker, lighter, less contrast, more contrast;
colour_balance_colour.bmp, the red, green and blue scales, each from the
complementary colour on the left to the colour on the right;
gray_point.bmp, the White Balance palette's "back to the recorded gray
point" button: a gray disc with the recorded point in its middle, then the
same pressed in (its checked look).
Run from this folder; the files are committed."""
import os
import sys

# One bitmap writer for the program's drawn pictures: the controls' script.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../shell/controls/res"))
from make_controls_res import write_bmp24  # noqa: E402

S = 16
BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def disc(colour, radius):
    """A filled circle with a dark outline, centred in the cell."""
    cells = {}
    c = (S - 1) / 2
    for y in range(S):
        for x in range(S):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= radius - 1:
                cells[(x, y)] = colour
            elif d <= radius:
                cells[(x, y)] = (64, 64, 64)
    return cells


def halves(left, right, inset=2):
    """A square of two colours side by side with a dark frame."""
    cells = {}
    for y in range(inset, S - inset):
        for x in range(inset, S - inset):
            edge = x in (inset, S - inset - 1) or y in (inset, S - inset - 1)
            cells[(x, y)] = (64, 64, 64) if edge else (left if x < S // 2 else right)
    return cells


def sheet(path, pictures):
    rows = []
    for cells in pictures:
        for y in range(S):
            row = [BLACK if (x, y) in cells else WHITE for x in range(S)]
            row += [cells.get((x, y), BLACK) for x in range(S)]
            rows.append(row)
    write_bmp24(path, 2 * S, S * len(pictures), rows)


sheet("colour_balance_tone.bmp", [
    disc((48, 48, 48), 4.5),
    disc((255, 240, 96), 7.5),
    halves((112, 112, 112), (144, 144, 144)),
    halves((0, 0, 0), (255, 255, 255)),
])
sheet("colour_balance_colour.bmp", [
    halves((0, 255, 255), (255, 0, 0)),
    halves((255, 0, 255), (0, 255, 0)),
    halves((255, 255, 0), (0, 0, 255)),
])


def gray_point(pressed):
    """A gray disc with a dark ring and the recorded point in the middle."""
    cells = disc((96, 96, 96) if pressed else (176, 176, 176), 6.5)
    for x, y in ((7, 7), (8, 7), (7, 8), (8, 8)):
        cells[(x, y)] = WHITE if pressed else BLACK
    return cells


sheet("gray_point.bmp", [gray_point(False), gray_point(True)])
