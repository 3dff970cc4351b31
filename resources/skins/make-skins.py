#!/usr/bin/env python3
"""Draws the skin that ships with Vemo ("Default": controls/*.png, skin.ini, readme.html), the
read-me shown while no skin is applied (readme_default.html), and the search box's delete button
(resources/Vemo/DeleteButton.png). Every picture is computed here pixel by pixel; the files are
kept in the repository, so run this only to draw them again:

    python3 resources/skins/make-skins.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN = os.path.join(HERE, "Default")
CONTROLS = os.path.join(SKIN, "controls")
PROGRAM_RESOURCES = os.path.join(os.path.dirname(HERE), "Vemo")


def png(path, width, height, pixel, alpha=True):
    """Writes a PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((r, g, b, a) if alpha else (r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def rgb(hex_text):
    return tuple(int(hex_text[i:i + 2], 16) for i in (0, 2, 4))


# The palette: a blue-grey frame, light bars.
FRAME_DARK = rgb("2B4A6F")
FRAME_LIGHT = rgb("5C85B3")
FRAME_EDGE = rgb("1B2F48")
INACTIVE_DARK = rgb("6B7785")
INACTIVE_LIGHT = rgb("9AA5B1")
BAR_TOP = rgb("F7F9FC")
BAR_BOTTOM = rgb("DCE3EC")
BAR_LINE = rgb("AEBBCB")
PANE_FILL = rgb("EEF2F7")
PANE_EDGE = rgb("A4B2C4")
DOT = rgb("7D8CA0")
MAGENTA = rgb("FF00FF")


def opaque(c):
    return (c[0], c[1], c[2], 255)


def gradient(top, bottom, height):
    return lambda x, y: opaque(mix(top, bottom, y / max(1, height - 1)))


def frame_parts():
    border, top, caption = 4, 4, 26
    # The top corners are rounded: their magenta pixels are cut out of the window.
    def corner(x, y):
        if x + y < 2:
            return opaque(MAGENTA)
        return opaque(FRAME_EDGE if x == 0 or y == 0 or (x, y) == (1, 1) else FRAME_DARK)
    png(os.path.join(CONTROLS, "topleft.png"), border, top, corner, alpha=False)
    png(os.path.join(CONTROLS, "topright.png"), border, top, lambda x, y: corner(border - 1 - x, y), alpha=False)
    png(os.path.join(CONTROLS, "topcenter.png"), 12, top,
        lambda x, y: opaque(FRAME_EDGE if y == 0 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "middleleft.png"), border, 12,
        lambda x, y: opaque(FRAME_EDGE if x == 0 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "middleright.png"), border, 12,
        lambda x, y: opaque(FRAME_EDGE if x == border - 1 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "bottomleft.png"), border, border,
        lambda x, y: opaque(FRAME_EDGE if x == 0 or y == border - 1 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "bottomright.png"), border, border,
        lambda x, y: opaque(FRAME_EDGE if x == border - 1 or y == border - 1 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "bottomcenter.png"), 12, border,
        lambda x, y: opaque(FRAME_EDGE if y == border - 1 else FRAME_DARK), alpha=False)
    png(os.path.join(CONTROLS, "caption.png"), 96, caption, gradient(FRAME_LIGHT, FRAME_DARK, caption), alpha=False)
    png(os.path.join(CONTROLS, "caption_ia.png"), 96, caption,
        gradient(INACTIVE_LIGHT, INACTIVE_DARK, caption), alpha=False)


def glyph_button(path, width, height, glyph, states=3):
    """Three states side by side (normal, hot, pressed): a rounded plate and a white glyph."""
    plates = [(rgb("3D6291"), 150), (rgb("6E9BD0"), 255), (rgb("1F3B5C"), 255)]
    closes = [(rgb("A83A3A"), 200), (rgb("D9534F"), 255), (rgb("7A2222"), 255)]

    def pixel(x, y):
        state, cx = divmod(x, width)
        colour, a = (closes if "cls" in path else plates)[state]
        corner = (cx in (0, width - 1)) and (y in (0, height - 1))
        if corner:
            return (0, 0, 0, 0)
        if glyph(cx, y, width, height):
            return (255, 255, 255, 255)
        return colour + (a,)

    png(path, width * states, height, pixel)


def glyph_min(x, y, w, h):
    return y in (h - 6, h - 5) and w // 2 - 4 <= x <= w // 2 + 3


def glyph_max(x, y, w, h):
    left, right, top, bottom = w // 2 - 5, w // 2 + 4, h // 2 - 5, h // 2 + 4
    inside = left <= x <= right and top <= y <= bottom
    return inside and (x in (left, right) or y in (top, top + 1, bottom))


def glyph_restore(x, y, w, h):
    def box(dx, dy):
        left, right, top, bottom = w // 2 - 5 + dx, w // 2 + 2 + dx, h // 2 - 3 + dy, h // 2 + 3 + dy
        return left <= x <= right and top <= y <= bottom and (x in (left, right) or y in (top, top + 1, bottom))

    return box(0, 1) or (box(3, -2) and not (w // 2 - 5 <= x <= w // 2 + 2 and h // 2 - 2 <= y <= h // 2 + 4))


def glyph_close(x, y, w, h):
    dx, dy = x - (w - 1) / 2, y - (h - 1) / 2
    return abs(dx) <= 4.5 and abs(dy) <= 4.5 and (abs(dx - dy) < 1.1 or abs(dx + dy) < 1.1)


def caption_buttons():
    for name, glyph in (("sys_min.PNG", glyph_min), ("sys_max.png", glyph_max), ("sys_res.png", glyph_restore),
                        ("sys_cls.png", glyph_close)):
        glyph_button(os.path.join(CONTROLS, name), 26, 20, glyph)
    for name, glyph in (("mini_sys_min.PNG", glyph_min), ("mini_sys_res.png", glyph_restore),
                        ("mini_sys_cls.png", glyph_close)):
        glyph_button(os.path.join(CONTROLS, name), 18, 16, glyph)


def rebar_parts():
    # The band area: a light gradient over the height of one row, then even.
    png(os.path.join(CONTROLS, "rebar.png"), 96, 160,
        lambda x, y: opaque(mix(BAR_TOP, BAR_BOTTOM, y / 28.0)), alpha=False)
    # Laid in tiles down the band's header: a raised 2 by 2 dot every 4 rows.
    png(os.path.join(CONTROLS, "gripper.png"), 3, 4,
        lambda x, y: (DOT + (255,)) if (x, y) in ((0, 0), (1, 0), (0, 1))
        else ((255, 255, 255, 255) if (x, y) in ((1, 1), (2, 1), (2, 2), (1, 2)) else (0, 0, 0, 0)))

    def chevron(x, y):
        for start in (1, 5):
            d = x - start
            if 0 <= d <= 2 and (d == y - 1 or d == 7 - y) and 1 <= y <= 7:
                return rgb("44546A") + (255,)
        return (0, 0, 0, 0)

    png(os.path.join(CONTROLS, "chevron.png"), 9, 9, chevron)


def status_bar():
    # Three columns of 18: the background (its top two rows the bar's upper edge), the pane frame
    # (ends of 6 pixels), and the size grip at the bottom right.
    width, height, third, end = 54, 22, 18, 6

    def pixel(x, y):
        column, cx = divmod(x, third)
        if column == 0:
            if y == 0:
                return opaque(BAR_LINE)
            if y == 1:
                return opaque((255, 255, 255))
            return opaque(mix(BAR_BOTTOM, BAR_TOP, (y - 2) / (height - 3)))
        if column == 1:
            if y < 2:
                return (0, 0, 0, 0)
            left, right = cx == 0, cx == third - 1
            top, bottom = y == 2, y == height - 1
            if (left or right) and (top or bottom):
                return (0, 0, 0, 0)
            if left or top:
                return PANE_EDGE + (255,)
            if right or bottom:
                return (255, 255, 255, 220)
            return PANE_FILL + (140,)
        # The grip: dots along the diagonal of the corner.
        gx, gy = third - 1 - cx, height - 1 - y
        if gx < 12 and gy < 12 and gx % 4 in (1, 2) and gy % 4 in (1, 2) and gx + gy <= 13:
            return (DOT + (255,)) if (gx % 4 == 2 and gy % 4 == 2) else (255, 255, 255, 255)
        return (0, 0, 0, 0)

    png(os.path.join(CONTROLS, "statusbar.png"), width, height, pixel)


def delete_button():
    # The search box's delete button: a grey cross on nothing, 12 by 12.
    def pixel(x, y):
        dx, dy = x - 5.5, y - 5.5
        if abs(dx) <= 4 and abs(dy) <= 4:
            d = min(abs(dx - dy), abs(dx + dy))
            if d < 0.8:
                return (96, 96, 96, 255)
            if d < 1.6:
                return (96, 96, 96, 110)
        return (0, 0, 0, 0)

    png(os.path.join(PROGRAM_RESOURCES, "DeleteButton.png"), 12, 12, pixel)


SKIN_INI = """\
; The skin that ships with Vemo: a blue-grey frame over light bars.
[Colors]
TitleBarActiveText=#FFFFFF
TitleBarTextShadow=#1B2F48
TitleBarInactiveText=#E4E8EE
StatusBarText=#1E2A38
StatusBarTextShadow=#FFFFFF
CommandBarText=#1E2A38
CommandBarTextShadow=#FFFFFF
CommandBarHotText=#0B3D78
CommandBarSelectText=#0B3D78
ReBarBorderTL=#AEBBCB
ReBarBorderBR=#FFFFFF
[Controls]
ReBarSkinType=stretch
ReBarDrawHorzBorder=true
ReBarDrawVertBorder=true
ReBarGripSkinType=tile
ReBarTextShadow=true
StatusBarTextShadow=true
CaptionSkinType=stretch
ApplicationIconVisible=true
"""

README = """\
<!DOCTYPE html>
<html lang="ja">
<head><meta charset="utf-8"><title>{title}</title></head>
<body>
<h1>{title}</h1>
<p>{text}</p>
</body>
</html>
"""


def text_files():
    with open(os.path.join(SKIN, "skin.ini"), "w", newline="\r\n", encoding="ascii") as f:
        f.write(SKIN_INI)
    with open(os.path.join(SKIN, "readme.html"), "w", newline="\r\n", encoding="utf-8") as f:
        f.write(README.format(title="Default", text="Vemo に付属のスキンです。青みがかった灰色の枠と明るいバーで表示します。"))
    with open(os.path.join(HERE, "readme_default.html"), "w", newline="\r\n", encoding="utf-8") as f:
        f.write(README.format(title="スキンなし", text="スキンを使わず、Windows 標準の外観で表示します。"))


def main():
    os.makedirs(CONTROLS, exist_ok=True)
    frame_parts()
    caption_buttons()
    rebar_parts()
    status_bar()
    delete_button()
    text_files()


if __name__ == "__main__":
    main()
