#!/usr/bin/env python3
"""Writes the image strips of the frame's tool bar (resources/Vemo/ToolBar.bmp) and of its web
preview bar (resources/Vemo/WebBar.bmp) from the pixel drawings below: 16 x 16 images side by
side on light grey (192, 192, 192), the tool bars' transparent colour, one per command of the
bar's tool bar resource in resources/Vemo/ToolBar.rc and in its order (the script stops when
the two lists differ). The menus show the same images beside the same
commands. Run it again after changing a drawing."""
import os
import re
import struct
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'Vemo')

COLOURS = {
    '.': (192, 192, 192),  # transparent
    'k': (40, 40, 40), 'w': (255, 255, 255), 'g': (128, 128, 128), 's': (212, 212, 212),
    'l': (120, 140, 175), 'y': (250, 214, 96), 'Y': (200, 150, 40), 'n': (160, 110, 50),
    'b': (50, 100, 200), 'B': (20, 50, 120), 'c': (170, 205, 245), 'r': (215, 40, 40),
    'R': (130, 20, 20), 'G': (40, 165, 60), 'D': (20, 95, 35), 'o': (240, 140, 30),
}


class Icon:
    def __init__(self):
        self.px = [['.'] * 16 for _ in range(16)]

    def set(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, edge, inside=None):
        if inside:
            self.fill(x0, y0, x1, y1, inside)
        for x in range(x0, x1 + 1):
            self.set(x, y0, edge)
            self.set(x, y1, edge)
        for y in range(y0, y1 + 1):
            self.set(x0, y, edge)
            self.set(x1, y, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def art(self, x, y, rows):
        # Overlays a drawing; a blank leaves the pixel under it.
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != ' ':
                    self.set(x + i, y + j, ch)

    def disc(self, cx, cy, r, edge, inside):
        for y in range(16):
            for x in range(16):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r:
                    self.set(x, y, inside if d <= r - 1 else edge)


# ---- parts shared by several pictures ----

def page(icon, x0, y0, x1, y1, lines=True):
    # A sheet with its top-right corner folded down.
    icon.box(x0, y0, x1, y1, 'k', 'w')
    f = 3
    for j in range(f):
        for i in range(f - j):
            icon.set(x1 - i, y0 + j, '.')
    icon.line(x1 - f, y0, x1, y0 + f, 'k')
    icon.fill(x1 - f + 1, y0 + 1, x1 - f + 1, y0 + f - 1, 's')
    icon.set(x1 - f + 2, y0 + f - 1, 's')
    icon.line(x1 - f, y0, x1 - f, y0 + f, 'k')
    icon.line(x1 - f, y0 + f, x1, y0 + f, 'k')
    if lines:
        for y in range(y0 + f + 2, y1 - 1, 2):
            icon.line(x0 + 2, y, x1 - 2, y, 'l')


def disk(icon, x0, y0, size):
    # A floppy disk: a blue body, a white label at the top, a metal shutter at the bottom.
    x1, y1 = x0 + size - 1, y0 + size - 1
    icon.box(x0, y0, x1, y1, 'B', 'b')
    icon.box(x0 + 2, y0, x1 - 2, y0 + size // 2 - 1, 'B', 'w')
    icon.line(x0 + 4, y0 + 2, x1 - 4, y0 + 2, 'l')
    icon.box(x0 + 3, y1 - size // 3, x1 - 3, y1, 'B', 's')
    icon.fill(x0 + 4, y1 - size // 3 + 1, x0 + 5, y1 - 1, 'g')


def magnifier(icon, cx, cy, r, handle_end):
    icon.disc(cx, cy, r, 'k', 'c')
    icon.set(int(cx - r / 2), int(cy - r / 2), 'w')
    hx, hy = int(cx + r * 0.7), int(cy + r * 0.7)
    ex, ey = handle_end
    icon.line(hx, hy, ex, ey, 'n')
    icon.line(hx + 1, hy, ex, ey - 1, 'n')
    icon.line(hx, hy + 1, ex - 1, ey, 'k')


def arrow_v(icon, x, y0, y1, c, edge):
    # A vertical arrow one pixel wide from y0 with its point at y1, outlined.
    step = 1 if y1 > y0 else -1
    head = 4
    for y in range(y0, y1 - step * head + step, step):
        icon.fill(x - 1, y, x + 1, y, edge)
        icon.set(x, y, c)
    icon.fill(x - 1, y0, x + 1, y0, edge)
    for k in range(head + 1):
        y = y1 - step * k
        icon.fill(x - k, y, x + k, y, c)
        icon.set(x - k - 1, y, edge)
        icon.set(x + k + 1, y, edge)
    icon.fill(x - head - 1, y1 - step * (head + 1), x + head + 1, y1 - step * (head + 1), edge)
    icon.fill(x - 1, y1 - step * (head + 1), x + 1, y1 - step * (head + 1), c)
    icon.set(x, y1 + step, edge)


def grid(icon, x0, y0, x1, y1):
    # A table: a green heading row over white cells.
    icon.box(x0, y0, x1, y1, 'D', 'w')
    icon.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, 'G')
    for y in range(y0 + 3, y1, 3):
        icon.line(x0, y, x1, y, 'D')
    for x in range(x0 + 4, x1, 4):
        icon.line(x, y0, x, y1, 'D')


def window(icon, x0, y0, x1, y1):
    icon.box(x0, y0, x1, y1, 'B', 'w')
    icon.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, 'b')


# ---- the pictures, in the order of the tool bar resource ----

def file_new():
    i = Icon()
    page(i, 2, 1, 12, 14)
    i.art(10, 0, ["   o  ",
                  " o o o",
                  "  ooo ",
                  "oooyooo",
                  "  ooo ",
                  " o o o",
                  "   o  "])
    return i


def file_open():
    i = Icon()
    i.art(0, 0, ["                ",
                 "                ",
                 " kkkk           ",
                 "kYYYYk          ",
                 "kYYYYYkkkkkk    ",
                 "kYYYYYYYYYYk    ",
                 "kYYYkkkkkkkkkkkk",
                 "kYYkyyyyyyyyyyyk",
                 "kYYkyyyyyyyyyyk ",
                 "kYkyyyyyyyyyyyk ",
                 "kYkyyyyyyyyyyk  ",
                 "kkyyyyyyyyyyyk  ",
                 "kkyyyyyyyyyyk   ",
                 "kkkkkkkkkkkkk   "])
    return i


def file_save():
    i = Icon()
    disk(i, 1, 1, 14)
    return i


def file_save_all():
    i = Icon()
    disk(i, 0, 0, 11)
    disk(i, 5, 5, 11)
    return i


def edit_cut():
    i = Icon()
    i.art(0, 0, ["   k       k    ",
                 "   kk     kk    ",
                 "    kk   kk     ",
                 "    kk   kk     ",
                 "     kk kk      ",
                 "     kk kk      ",
                 "      kgk       ",
                 "       k        ",
                 "      r r       ",
                 "     rr rr      ",
                 "  rrrr   rrrr   ",
                 " rr  rr rr  rr  ",
                 " r    r r    r  ",
                 " rr  rr rr  rr  ",
                 "  rrrr   rrrr   "])
    return i


def edit_copy():
    i = Icon()
    page(i, 1, 1, 9, 11)
    page(i, 6, 4, 14, 15)
    return i


def edit_paste():
    i = Icon()
    i.box(1, 2, 11, 14, 'k', 'n')
    i.box(4, 1, 8, 3, 'k', 's')
    page(i, 6, 6, 14, 15)
    return i


UNDO = ["                ",
        "                ",
        "    B           ",
        "   Bb           ",
        "  BbbBBBBBB     ",
        " Bbbbbbbbbb B   ",
        "  BbbBBBBBbbbB  ",
        "   Bb     BBbbB ",
        "    B       Bbb ",
        "            Bbb ",
        "            Bbb ",
        "           Bbb  ",
        "         BBbbB  ",
        "     BBBBbbbB   ",
        "     BbbbbBB    ",
        "     BBBBB      "]


def edit_undo():
    i = Icon()
    i.art(0, 0, UNDO)
    return i


def edit_redo():
    i = Icon()
    i.art(0, 0, [row[::-1] for row in UNDO])
    return i


def explorer_pane():
    i = Icon()
    i.art(0, 0, ["                ",
                 " kkk            ",
                 "kyyykkkk        ",
                 "kyyyyyyk        ",
                 "kkkkkkkk        ",
                 "  g             ",
                 "  g   kkk       ",
                 "  ggggkyykkkk   ",
                 "  g   kyyyyyyk  ",
                 "  g   kkkkkkkk  ",
                 "  g             ",
                 "  g   kkk       ",
                 "  ggggkyykkkk   ",
                 "      kyyyyyyk  ",
                 "      kkkkkkkk  ",
                 "                "])
    return i


def favorites_pane():
    i = Icon()
    i.art(0, 0, ["       k        ",
                 "       k        ",
                 "      kyk       ",
                 "      kyk       ",
                 "     kyyyk      ",
                 "kkkkkkyyykkkkkk ",
                 " kyyyyyyyyyyyk  ",
                 "  kyyyyyyyyyk   ",
                 "   kyyyyyyyk    ",
                 "    kyyyyyk     ",
                 "    kyyyyyk     ",
                 "   kyyykyyyk    ",
                 "   kyyk kyyk    ",
                 "  kyk     kyk   ",
                 "  kk       kk   ",
                 "                "])
    return i


def tab_history_pane():
    i = Icon()
    i.disc(7.5, 7.5, 7.2, 'B', 'w')
    for x, y in [(7, 2), (8, 2), (13, 7), (13, 8), (7, 13), (8, 13), (2, 7), (2, 8)]:
        i.set(x, y, 'g')
    i.line(7, 4, 7, 8, 'k')
    i.line(8, 8, 11, 8, 'k')
    i.set(8, 4, 'k')
    i.set(7, 8, 'r')
    return i


def outline_pane():
    i = Icon()
    i.art(0, 0, ["                ",
                 " kkkk           ",
                 " kbbk kkkkkkkk  ",
                 " kkkk           ",
                 "  g             ",
                 "  g  kkk        ",
                 "  gggkbk kkkkkk ",
                 "  g  kkk        ",
                 "  g             ",
                 "  g  kkk        ",
                 "  gggkGk kkkkkk ",
                 "  g  kkk        ",
                 "  g             ",
                 "  g  kkk        ",
                 "  gggkGk kkkkkk ",
                 "     kkk        "])
    return i


def search_find():
    i = Icon()
    magnifier(i, 6, 6, 5, (14, 14))
    return i


def search_next():
    i = Icon()
    magnifier(i, 5, 5, 4, (9, 9))
    arrow_v(i, 11, 1, 13, 'b', 'B')
    return i


def search_previous():
    i = Icon()
    magnifier(i, 5, 10, 4, (9, 14))
    arrow_v(i, 11, 14, 2, 'b', 'B')
    return i


def macro_record():
    i = Icon()
    i.disc(7.5, 7.5, 6, 'R', 'r')
    i.set(5, 5, 'w')
    i.set(6, 5, 'w')
    i.set(5, 6, 'w')
    return i


def macro_run():
    i = Icon()
    for k in range(12):
        h = (11 - k) // 2
        x = 3 + k
        i.line(x, 7 - h, x, 8 + h, 'G')
        i.set(x, 7 - h, 'D')
        i.set(x, 8 + h, 'D')
    i.line(3, 1, 3, 14, 'D')
    return i


def csv_mode():
    i = Icon()
    grid(i, 0, 0, 12, 12)
    i.art(9, 8, ["kkkkkkk",
                 "kwwwwwk",
                 "kwwrrwk",
                 "kwwrrwk",
                 "kwwwrwk",
                 "kwwrwwk",
                 "kkkkkkk"])
    return i


def tsv_mode():
    i = Icon()
    grid(i, 0, 0, 12, 12)
    i.art(8, 8, ["kkkkkkkk",
                 "kwwwwwwk",
                 "kwwwwrwk",
                 "krrrrrrk",
                 "kwwwwrwk",
                 "kwwwwwwk",
                 "kkkkkkkk"])
    return i


def web_preview():
    i = Icon()
    i.disc(7.5, 7.5, 7.2, 'B', 'c')
    for y in range(16):
        for x in range(16):
            if i.px[y][x] != 'c':
                continue
            dx, dy = x - 7.5, y - 7.5
            if abs(dx) < 1 or abs(dy) < 1 or abs((dx / 3.5) ** 2 + (dy / 7.2) ** 2 - 1) < 0.2:
                i.set(x, y, 'b')
    for x, y in [(4, 4), (5, 4), (4, 5), (10, 10), (11, 10), (10, 11), (11, 11)]:
        i.set(x, y, 'G')
    return i


def wrap_fixed():
    i = Icon()
    for y, end in [(2, 10), (5, 10), (8, 7), (11, 10), (14, 5)]:
        i.line(0, y, end, y, 'k')
    i.line(12, 0, 12, 15, 'r')
    i.line(13, 0, 13, 15, 'r')
    return i


def wrap_window():
    i = Icon()
    window(i, 0, 1, 15, 14)
    for y, end in [(5, 13), (7, 13), (9, 9), (11, 13)]:
        i.line(2, y, end, y, 'k')
    return i


def format_settings():
    i = Icon()
    i.art(0, 0, ["                ",
                 "    kkkkkk      ",
                 "  kkssssssk     ",
                 " kssssssssskk   ",
                 " ksrrsssbbsssk  ",
                 "kssrrsssbbsssk  ",
                 "ksssssssssssssk ",
                 "kssGGssss..ssssk",
                 "kssGGsssk..kssk ",
                 " ksssssssk ksk  ",
                 " ksoosssssssk   ",
                 "  ksoossssssk   ",
                 "   kssssssk     ",
                 "    kkkkkk      ",
                 "                ",
                 "                "])
    return i


def options():
    import math
    i = Icon()
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            d = (dx * dx + dy * dy) ** 0.5
            a = (math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 8
            outer = 7.4 if (a % 1) < 0.5 else 5.4
            if 2.2 <= d <= outer:
                edge = d > outer - 1 or d < 3.2
                i.set(x, y, 'B' if edge else 'l')
    return i


def auto_complete():
    i = Icon()
    i.art(0, 0, ["                ",
                 "          k     ",
                 " kkk  k   k     ",
                 "   k  kkk k     ",
                 " kkk  k k k     ",
                 " kkkk kkk k     ",
                 "                ",
                 "   kkkkkkkkkkkk ",
                 "   kwwwwwwwwwwk ",
                 "   kbbbbbbbbbbk ",
                 "   kbwwwwwwwwbk ",
                 "   kbbbbbbbbbbk ",
                 "   kwllllllllwk ",
                 "   kwwwwwwwwwwk ",
                 "   kwllllllwwwk ",
                 "   kkkkkkkkkkkk "])
    return i


def always_on_top():
    i = Icon()
    i.art(0, 0, ["                ",
                 "    kkkkkkkk    ",
                 "    krrrrrrk    ",
                 "     krrrrk     ",
                 "     krrrrk     ",
                 "     krrrrk     ",
                 "     krrrrk     ",
                 "    krrrrrrk    ",
                 "   krrrrrrrrk   ",
                 "   kkkkkkkkkk   ",
                 "       gg       ",
                 "       gg       ",
                 "       gg       ",
                 "       g        ",
                 "       g        ",
                 "                "])
    return i


def new_frame():
    i = Icon()
    window(i, 0, 1, 12, 12)
    i.art(8, 8, ["  DDD   ",
                 "  DGD   ",
                 "DDDGDDD ",
                 "DGGGGGD ",
                 "DDDGDDD ",
                 "  DGD   ",
                 "  DDD   "])
    return i


def about():
    i = Icon()
    i.disc(7.5, 7.5, 7.2, 'B', 'b')
    i.fill(7, 3, 8, 4, 'w')
    i.fill(7, 6, 8, 12, 'w')
    i.set(6, 6, 'w')
    i.fill(6, 12, 9, 12, 'w')
    return i


def file_print():
    i = Icon()
    page(i, 4, 0, 11, 6, lines=False)
    i.box(1, 6, 14, 12, 'k', 's')
    i.line(2, 7, 13, 7, 'w')
    i.set(12, 9, 'G')
    i.box(4, 10, 11, 15, 'k', 'w')
    i.line(6, 12, 9, 12, 'l')
    i.line(6, 14, 9, 14, 'l')
    return i


def search_replace():
    i = Icon()
    i.art(0, 0, ["  kk            ",
                 " k  k           ",
                 " kkkk           ",
                 " k  k  GGGG     ",
                 " k  k     GG    ",
                 "           GG   ",
                 "        GGGGGGGG",
                 "         GGGGGG ",
                 "          GGGG  ",
                 "           GG   ",
                 "     bbb        ",
                 "     b  b       ",
                 "     bbb        ",
                 "     b  b       ",
                 "     bbb        "])
    return i


def file_save_as():
    i = Icon()
    disk(i, 0, 0, 13)
    i.art(7, 6, ["       k",
                 "      kok",
                 "     koook",
                 "    koook ",
                 "   koook  ",
                 "  koook   ",
                 " kwook    ",
                 " kkwk     ",
                 " kkk      "])
    return i


def select_all():
    i = Icon()
    for y in range(1, 15):
        i.line(1, y, 14, y, 'c')
    for y in range(3, 14, 2):
        i.line(3, y, 12, y, 'B')
    for k in range(0, 16, 2):
        for x, y in [(k, 0), (15 - k, 15), (0, 15 - k), (15, k)]:
            i.set(x, y, 'k')
    return i


def web_arrow(pointing_right):
    i = Icon()
    i.disc(7.5, 7.5, 7.2, 'D', 'G')
    rows = ["    w     ",
            "   ww     ",
            "  www     ",
            " wwwwwwwww",
            "wwwwwwwwww",
            " wwwwwwwww",
            "  www     ",
            "   ww     ",
            "    w     "]
    if pointing_right:
        rows = [r[::-1] for r in rows]
    i.art(3, 3, rows)
    return i


def web_back():
    return web_arrow(False)


def web_forward():
    return web_arrow(True)


def web_refresh():
    i = Icon()
    for y in range(16):
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            r = (dx * dx + dy * dy) ** 0.5
            if 4.2 <= r <= 6.8 and not (dx > 0 and dy < 0 and abs(dx) < 4):
                i.set(x, y, 'b')
    i.art(9, 0, ["bbbbbb",
                 " bbbbb",
                 "  bbbb",
                 "   bbb",
                 "    bb"])
    return i


def web_split(side):
    # A page with the preview (a globe) at the given side.
    i = Icon()
    window(i, 0, 1, 15, 14)
    half = {'top': (1, 3, 14, 7), 'bottom': (1, 9, 14, 13), 'left': (1, 3, 7, 13), 'right': (8, 3, 14, 13)}[side]
    x0, y0, x1, y1 = half
    i.fill(x0, y0, x1, y1, 'c')
    if side in ('top', 'bottom'):
        i.line(1, 8, 14, 8, 'B')
        other = (1, 10, 14, 13) if side == 'top' else (1, 4, 14, 7)
    else:
        i.line(7 if side == 'right' else 8, 3, 7 if side == 'right' else 8, 13, 'B')
        other = (1, 3, 6, 13) if side == 'right' else (9, 3, 14, 13)
    for y in range(other[1] + 1, other[3] + 1, 2):
        i.line(other[0] + 1, y, other[2] - 1, y, 'k')
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    i.disc(cx, cy, 2.2, 'b', 'b')
    return i


def web_top():
    return web_split('top')


def web_bottom():
    return web_split('bottom')


def web_left():
    return web_split('left')


def web_right():
    return web_split('right')


PICTURES = [
    (57600, file_new), (57601, file_open), (57603, file_save), (33181, file_save_all),
    (57635, edit_cut), (57634, edit_copy), (57637, edit_paste), (57643, edit_undo), (57644, edit_redo),
    (33219, explorer_pane), (33277, favorites_pane), (36002, tab_history_pane), (33044, outline_pane),
    (32791, search_find), (32809, search_next), (32808, search_previous),
    (32788, macro_record), (32789, macro_run),
    (33194, csv_mode), (33195, tsv_mode), (33309, web_preview), (33211, wrap_fixed), (33212, wrap_window),
    (32845, format_settings), (32988, options), (33390, auto_complete), (33267, always_on_top),
    (33291, new_frame), (57664, about),
    (57607, file_print), (32817, search_replace), (57604, file_save_as), (57642, select_all),
]


WEB_PICTURES = [
    (33311, web_back), (33312, web_forward), (33310, web_refresh),
    (33313, web_top), (33314, web_bottom), (33315, web_left), (33316, web_right),
]


def resource_ids(name):
    # The command ids of one tool bar resource, separators (0) left out.
    with open(os.path.join(HERE, 'ToolBar.rc'), encoding='utf-8') as f:
        text = f.read()
    block = re.search(r'^' + name + r' 241\s*BEGIN(.*?)END', text, re.S | re.M)
    numbers = [int(n) for n in re.findall(r'\d+', re.sub(r'//[^\n]*', '', block.group(1)))]
    if numbers[:3] != [1, 16, 16] or numbers[3] != len(numbers) - 4:
        sys.exit('toolbar-images.py: the tool bar resource in ToolBar.rc does not count its entries right')
    return [n for n in numbers[4:] if n != 0]


def write_strip(path, icons):
    width, height = 16 * len(icons), 16
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        for icon in icons:
            for ch in icon.px[y]:
                r, g, b = COLOURS[ch]
                pixels += bytes([b, g, r])
    assert (width * 3) % 4 == 0
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54)
    with open(path, 'wb') as f:
        f.write(header + info + bytes(pixels))


for pictures, name, strip in [(PICTURES, 'IDR_MAINFRAME', 'ToolBar.bmp'), (WEB_PICTURES, 'IDR_WEB_BAR', 'WebBar.bmp')]:
    if [command for command, _ in pictures] != resource_ids(name):
        sys.exit('toolbar-images.py: the drawings and the tool bar resource ' + name + ' in ToolBar.rc list different commands')
    write_strip(os.path.join(HERE, strip), [draw() for _, draw in pictures])
