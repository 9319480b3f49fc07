#!/usr/bin/env python3
"""Draws the camera curves dialog's button pictures as the button bitmaps
are laid out (24-bit, two columns of 16 x 16 cells: the mask, white with the
shape in black, and the picture on black; one row): curve_levels.bmp, a histogram's bars; curve_dropper_dark.bmp
and curve_dropper_light.bmp, a dropper with a dark or a light drop.
Run from this folder; the files are committed."""
import os
import sys

# One bitmap writer for the program's drawn pictures: the controls' script.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../shell/controls/res"))
from make_controls_res import write_bmp24  # noqa: E402

S = 16
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
INK = (16, 16, 16)


def bars():
    cells = {}
    heights = [3, 6, 10, 12, 9, 5, 7, 4]
    for n, h in enumerate(heights):
        x = 2 + n * 3 // 2
        for y in range(S - 2 - h, S - 2):
            cells[(x, y)] = INK
    return cells


def dropper(drop):
    cells = {}
    # The bulb at the top right, the glass down to the tip at the bottom left.
    for y in range(1, 5):
        for x in range(11, 15):
            cells[(x, y)] = INK
    for i in range(4, 12):
        cells[(14 - i, i + 1)] = INK
        cells[(15 - i, i + 1)] = INK
    for x, y in ((2, 13), (3, 13), (2, 14), (3, 14), (1, 14)):
        cells[(x, y)] = drop
    return cells


def sheet(path, cells):
    rows = []
    for y in range(S):
        row = [BLACK if (x, y) in cells else WHITE for x in range(S)]
        row += [cells.get((x, y), BLACK) for x in range(S)]
        rows.append(row)
    write_bmp24(path, 2 * S, S, rows)


sheet("curve_levels.bmp", bars())
sheet("curve_dropper_dark.bmp", dropper((40, 40, 40)))
sheet("curve_dropper_light.bmp", dropper((250, 250, 250)))
