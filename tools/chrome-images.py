#!/usr/bin/env python3
"""Writes the splitter's cursors (resources/Vemo/Split*.cur), the auto-scroll cursors
(resources/Vemo/Anchor*.cur and Scroll*.cur) and the panes' icon strip
(resources/Vemo/PaneIcons.bmp) from the pixel drawings below; run it again after changing one."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'Vemo')


def bar_h(px, y, x0, x1):
    for y2 in range(y - 1, y + 2):
        for x in range(x0, x1 + 1):
            px.add((x, y2))


def shaft_v(px, x, y0, y1):
    for y in range(min(y0, y1), max(y0, y1) + 1):
        px.add((x, y))


def head(px, x, y, down):
    # A filled triangle of five rows with its point at (x, y).
    for k in range(5):
        for dx in range(-k, k + 1):
            px.add((x + dx, y - k if down else y + k))


def top_edge():
    px = set()
    bar_h(px, 8, 6, 25)
    shaft_v(px, 15, 10, 24)
    head(px, 15, 25, True)
    return px


def rows():
    px = set()
    bar_h(px, 15, 5, 26)
    shaft_v(px, 15, 5, 12)
    head(px, 15, 4, False)
    shaft_v(px, 15, 18, 25)
    head(px, 15, 26, True)
    return px


def flip_v(px):
    return {(x, 31 - y) for x, y in px}


def transpose(px):
    return {(y, x) for x, y in px}


def cross():
    px = rows() | transpose(rows())
    return px


def write_cursor(name, black):
    white = set()
    for x, y in black:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p not in black and 0 <= p[0] < 32 and 0 <= p[1] < 32:
                    white.add(p)
    xor = bytearray(128)
    andm = bytearray(b'\xff' * 128)
    for y in range(32):
        row = 31 - y  # bottom-up
        for x in range(32):
            bit = 0x80 >> (x % 8)
            i = row * 4 + x // 8
            if (x, y) in black:
                andm[i] &= ~bit & 0xFF
            elif (x, y) in white:
                andm[i] &= ~bit & 0xFF
                xor[i] |= bit
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, 256, 0, 0, 2, 0)
    colours = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + colours + bytes(xor) + bytes(andm)
    data = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 2, 0, 15, 15, len(image), 22) + image
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def small_head(px, x, y, dx, dy):
    # A filled triangle of four rows pointing along (dx, dy) with its point at (x, y).
    for k in range(4):
        for s in range(-k, k + 1):
            if dx == 0:
                px.add((x + s, y - dy * k))
            else:
                px.add((x - dx * k, y + s))


def anchor(vertical, horizontal):
    # A ring round a dot, with arrow heads on the axes the mode scrolls.
    px = set()
    for x in range(32):
        for y in range(32):
            d = ((x - 15) ** 2 + (y - 15) ** 2) ** 0.5
            if 5.5 <= d <= 6.5 or d <= 1.5:
                px.add((x, y))
    if vertical:
        small_head(px, 15, 3, 0, -1)
        small_head(px, 15, 27, 0, 1)
    if horizontal:
        small_head(px, 3, 15, -1, 0)
        small_head(px, 27, 15, 1, 0)
    return px


def direction(dx, dy):
    # A dot at the hot spot and an arrow leaving it in the direction.
    px = {(x, y) for x in range(14, 17) for y in range(14, 17)}
    ex, ey = 15 + dx * 11, 15 + dy * 11
    for k in range(4, 12):
        px.add((15 + dx * k, 15 + dy * k))
    if dx == 0 or dy == 0:
        small_head(px, ex, ey, dx, dy)
    else:
        # A diagonal head: the two legs back from the point.
        for k in range(5):
            px.add((ex - dx * k, ey))
            px.add((ex, ey - dy * k))
    return px


ICONS = [
    # 0 search results: a magnifying glass
    ["................", ".....####.......", "....#....#......", "...#......#.....", "...#......#.....",
     "...#......#.....", "...#......#.....", "....#....#......", ".....#####......", "........###.....",
     ".........###....", "..........###...", "...........###..", "............#...", "................",
     "................"],
    # 1 outline: a small tree
    ["................", ".###............", ".###............", "..#.............", "..#.####........",
     "..#-####........", "..#.............", "..#.............", "..#.####........", "..#-####........",
     "..#.............", "..#....####.....", "..#---.####.....", "................", "................",
     "................"],
    # 2 explorer: a folder
    ["................", "................", "..#####.........", ".#yyyyy#######..", ".#yyyyyyyyyyyy#.",
     ".##############.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.",
     ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".##############.", "................", "................",
     "................"],
    # 3 favourites: a star
    ["................", ".......#........", ".......#........", "......#y#.......", "......#y#.......",
     ".#####yyy#####..", "..#yyyyyyyyy#...", "...#yyyyyyy#....", "....#yyyyy#.....", "....#yy#yy#.....",
     "...#yy#.#yy#....", "...#y#...#y#....", "..##.......##...", "................", "................",
     "................"],
    # 4 macro: a play triangle in a frame
    ["................", ".##############.", ".#............#.", ".#..#.........#.", ".#..##........#.",
     ".#..#g#.......#.", ".#..#gg#......#.", ".#..#ggg#.....#.", ".#..#gg#......#.", ".#..#g#.......#.",
     ".#..##........#.", ".#..#.........#.", ".#............#.", ".##############.", "................",
     "................"],
    # 5 clipboard
    ["................", "......####......", "..####....####..", "..#yy######yy#..", "..#yyyyyyyyyy#..",
     "..#y########y#..", "..#yyyyyyyyyy#..", "..#y######yyy#..", "..#yyyyyyyyyy#..", "..#y########y#..",
     "..#yyyyyyyyyy#..", "..#y#####yyyy#..", "..#yyyyyyyyyy#..", "..############..", "................",
     "................"],
    # 6 tab history: a clock
    ["................", ".....######.....", "....#......#....", "...#...#....#...", "..#....#.....#..",
     "..#....#.....#..", "..#....#.....#..", "..#....####..#..", "..#...........#.", "..#..........#..",
     "...#........#...", "....#......#....", ".....######.....", "................", "................",
     "................"],
]
COLOURS = {'.': (255, 0, 255), '#': (40, 40, 40), '-': (128, 128, 128), 'y': (250, 220, 120),
           'g': (60, 170, 60)}


def write_icons(name):
    width, height = 16 * len(ICONS), 16
    stride = width * 3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        for icon in ICONS:
            for ch in icon[y]:
                r, g, b = COLOURS[ch]
                pixels += bytes([b, g, r])
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head_ = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54)
    assert stride % 4 == 0
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(head_ + info + bytes(pixels))


write_cursor('SplitTop.cur', top_edge())
write_cursor('SplitBottom.cur', flip_v(top_edge()))
write_cursor('SplitLeft.cur', transpose(top_edge()))
write_cursor('SplitRight.cur', transpose(flip_v(top_edge())))
write_cursor('SplitRows.cur', rows())
write_cursor('SplitColumns.cur', transpose(rows()))
write_cursor('SplitCross.cur', cross())
write_cursor('AnchorBoth.cur', anchor(True, True))
write_cursor('AnchorVertical.cur', anchor(True, False))
write_cursor('AnchorHorizontal.cur', anchor(False, True))
for name, dx, dy in [('UpLeft', -1, -1), ('Up', 0, -1), ('UpRight', 1, -1), ('Left', -1, 0), ('Right', 1, 0),
                     ('DownLeft', -1, 1), ('Down', 0, 1), ('DownRight', 1, 1)]:
    write_cursor('Scroll%s.cur' % name, direction(dx, dy))
write_icons('PaneIcons.bmp')
