"""The pictures of the commands of the View, Search, Tools, Window and Help menus on the frame's
tool bar (panes and bars, search and jumps, macros, display, the window's state, settings and
favorites, windows and help) and of the web preview bar (tools/toolbar-images.py writes them into
the strips)."""
from toolbar_art import (COUNT, CROSS, MINUS, PLUS, RESET, Icon, arrow, arrow_v, big_a, clipboard, corner, disk,
                         folder, frame_window, grid, magnifier, open_folder, page, text, text_lines, window)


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


STAR = ["       k        ",
        "      kyk       ",
        "      kyk       ",
        "     kyyyk      ",
        "kkkkkkyyykkkkkk ",
        " kyyyyyyyyyyyk  ",
        "  kyyyyyyyyyk   ",
        "   kyyyyyyyk    ",
        "    kyyyyyk     ",
        "   kyyykyyyk    ",
        "   kyyk kyyk    ",
        "  kyk     kyk   ",
        "  kk       kk   "]


def favorites_pane():
    i = Icon()
    i.art(0, 0, STAR)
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


def macro_pane():
    # A pane with the macro's green play mark.
    i = Icon()
    i.box(0, 1, 15, 14, 'k', 'w')
    i.line(1, 2, 14, 2, 'l')
    for k in range(8):
        h = (7 - k) // 2
        i.line(5 + k, 8 - h, 5 + k, 8 + h, 'G')
    i.line(5, 5, 5, 11, 'D')
    return i


def clipboard_pane():
    i = Icon()
    clipboard(i, 1, 0, 14, 15)
    i.fill(3, 4, 12, 14, 'w')
    for y in (6, 8, 10, 12):
        i.line(4, y, 11, y, 'k')
    return i


def outline_bar():
    # A bar with a box that drops down the outline's tree.
    i = Icon()
    i.box(0, 0, 15, 6, 'k', 'w')
    i.box(10, 1, 14, 5, 'g', 's')
    i.line(11, 2, 13, 2, 'k')
    i.set(12, 3, 'k')
    i.line(2, 3, 7, 3, 'k')
    i.art(1, 8, ["kkk         ",
                 "kbk kkkkkkk ",
                 "kkk         ",
                 " g          ",
                 " ggkkk      ",
                 "   kGk kkkkk",
                 "   kkk      "])
    return i


def search_bar():
    # The search bar's box with its magnifier and the caret.
    i = Icon()
    i.fill(0, 4, 15, 11, 'w')
    i.art(0, 4, ["kkkkkkkkkkkkkkkk",
                 "k  kkk         k",
                 "k kccck  k     k",
                 "k kcwck  k     k",
                 "k kccck  k     k",
                 "k  kkkn  k     k",
                 "k     nn       k",
                 "kkkkkkkkkkkkkkkk"])
    return i


def multi_row_tabs():
    # Tabs in two rows over the page they show.
    i = Icon()
    for y, xs in ((0, (0, 5, 10)), (4, (2, 7, 12))):
        for x in xs:
            i.fill(x + 1, y + 1, x + 3, y + 3, 'c')
            i.line(x + 1, y, x + 3, y, 'B')
            i.line(x, y + 1, x, y + 3, 'B')
            i.line(x + 4, y + 1, x + 4, y + 3, 'B')
    i.box(0, 8, 15, 15, 'B', 'w')
    i.line(8, 8, 10, 8, 'w')
    return i


def word_box(icon, x, y):
    icon.box(x, y, x + 10, y + 7, 'k', 'h')
    text(icon, x + 2, y + 1, 'ab', 'k')


def word_next():
    i = Icon()
    word_box(i, 0, 0)
    arrow(i, 11, 15, 'down', 'b', 'B', length=6, head=3)
    return i


def word_previous():
    i = Icon()
    word_box(i, 0, 8)
    arrow(i, 11, 0, 'up', 'b', 'B', length=6, head=3)
    return i


def marker_pen(icon):
    # A highlighter pen lying from the top right.
    icon.art(6, 0, ["      kk  ",
                    "     kyyk ",
                    "    kyyyyk",
                    "   kyyyyk ",
                    "  kyyyyk  ",
                    " kyyyyk   ",
                    "kgyyyk    ",
                    "kggyk     ",
                    " kkk      "])


def highlight_selection():
    i = Icon()
    i.fill(0, 10, 13, 14, 'h')
    text_lines(i, 1, 12, [(12, 12)])
    marker_pen(i)
    return i


def clear_highlight():
    i = Icon()
    i.fill(0, 10, 9, 14, 'h')
    text_lines(i, 1, 8, [(12, 8)])
    marker_pen(i)
    corner(i, CROSS)
    return i


def find_in_folder():
    i = Icon()
    folder(i, 0, 2, 13, 13)
    magnifier(i, 9.5, 9.5, 3.5, (15, 15))
    return i


def replace_in_folder():
    # A folder whose letters are replaced by others.
    i = Icon()
    folder(i, 0, 1, 15, 15)
    text(i, 2, 6, 'A', 'B')
    i.art(5, 8, ["   D  ",
                 "    D ",
                 "DDDDDD",
                 "    D ",
                 "   D  "])
    text(i, 12, 8, 'B', 'r')
    return i


def result_lines(icon):
    icon.box(0, 0, 10, 15, 'k', 'w')
    for y in (2, 5, 8, 11, 14):
        icon.line(2, y, 8, y, 'l')


def next_place():
    # The lines of search results, the next one marked, an arrow down to it.
    i = Icon()
    result_lines(i)
    i.fill(1, 10, 9, 12, 'c')
    i.line(2, 11, 8, 11, 'B')
    arrow(i, 13, 12, 'down', 'G', 'D', length=10, head=2)
    return i


def previous_place():
    i = Icon()
    result_lines(i)
    i.fill(1, 3, 9, 5, 'c')
    i.line(2, 4, 8, 4, 'B')
    arrow(i, 13, 3, 'up', 'G', 'D', length=10, head=2)
    return i


def jump_to_line():
    # Numbered lines, the third one reached by an arrow.
    i = Icon()
    for y, number in ((0, '1'), (5, '2'), (10, '3')):
        text(i, 0, y, number, 'g')
    i.line(5, 2, 10, 2, 'l')
    i.line(5, 7, 10, 7, 'l')
    i.fill(4, 10, 15, 14, 'c')
    i.line(5, 12, 10, 12, 'B')
    arrow(i, 13, 9, 'down', 'G', 'D', length=9, head=2)
    return i


def bar_arrow(up):
    # An arrow to the first or the last line of the file, drawn as a bar.
    i = Icon()
    if up:
        i.fill(1, 0, 14, 2, 'k')
        arrow(i, 7, 4, 'up', 'b', 'B', length=11, head=5)
        arrow(i, 8, 4, 'up', 'b', 'B', length=11, head=5)
    else:
        i.fill(1, 13, 14, 15, 'k')
        arrow(i, 7, 11, 'down', 'b', 'B', length=11, head=5)
        arrow(i, 8, 11, 'down', 'b', 'B', length=11, head=5)
    return i


def file_top():
    return bar_arrow(True)


def file_end():
    return bar_arrow(False)


def matching_bracket():
    i = Icon()
    i.art(0, 1, ["  BB        BB  ",
                 " BB          BB ",
                 " B            B ",
                 "BB            BB",
                 "BB            BB",
                 "BB            BB",
                 "BB            BB",
                 "BB            BB",
                 " B            B ",
                 " BB          BB ",
                 "  BB        BB  "])
    arrow(i, 12, 6, 'right', 'G', 'D', length=8, head=2)
    return i


def tag(icon, x, y):
    # A yellow label with its hole, pointing left.
    icon.art(x, y, ["   kkkkkkk",
                    "  kyyyyyyk",
                    " kyykyyyyk",
                    "kyykwkyyyk",
                    " kyykyyyyk",
                    "  kyyyyyyk",
                    "   kkkkkkk"])


def tag_jump():
    i = Icon()
    tag(i, 6, 0)
    arrow(i, 9, 12, 'left', 'G', 'D', length=9, head=3)
    return i


def tag_file():
    # A page of tags with a label on it.
    i = Icon()
    page(i, 0, 0, 10, 15)
    tag(i, 6, 8)
    return i


def macro_run_times():
    i = Icon()
    for k in range(10):
        h = (9 - k) // 2
        i.line(1 + k, 6 - h, 1 + k, 7 + h, 'G')
    i.line(1, 2, 1, 11, 'D')
    corner(i, COUNT)
    return i


def macro_save():
    i = Icon()
    disk(i, 0, 0, 13)
    i.disc(12, 12, 3.6, 'R', 'r')
    return i


def macro_load():
    i = Icon()
    open_folder(i)
    i.fill(9, 9, 15, 15, '.')
    i.disc(12, 12, 3.6, 'R', 'r')
    return i


def plain_view():
    # Plain text in a frame: no cells, no wrapping mark.
    i = Icon()
    i.box(1, 0, 14, 15, 'k', 'w')
    text(i, 3, 2, 'A', 'B')
    text_lines(i, 7, 12, [(4, 8)])
    text_lines(i, 3, 12, [(8, 12), (11, 8), (13, 10)])
    return i


def column_width():
    # Two columns, the border between them pulled by a double arrow.
    i = Icon()
    i.box(0, 1, 15, 14, 'D', 'w')
    i.fill(1, 2, 14, 3, 'G')
    i.line(7, 1, 7, 14, 'D')
    i.line(8, 1, 8, 14, 'D')
    i.art(2, 7, ["  k    k  ",
                 " kk    kk ",
                 "kkkkkkkkkk",
                 " kk    kk ",
                 "  k    k  "])
    i.line(7, 7, 7, 11, 'D')
    return i


def no_wrap():
    # Long lines running out past the right edge.
    i = Icon()
    i.box(0, 0, 11, 15, 'k', 'w')
    for y, end in [(3, 15), (6, 8), (9, 15), (12, 15)]:
        i.line(2, y, end, y, 'k')
    return i


def font_size(badge_rows):
    i = Icon()
    big_a(i, 0, 2, 'k')
    i.art(0, 0, ["        "])
    corner(i, badge_rows)
    return i


def font_larger():
    return font_size(PLUS)


def font_smaller():
    return font_size(MINUS)


def font_reset():
    return font_size(RESET)


def split(horizontal):
    # One window cut in two by a bar.
    i = Icon()
    frame_window(i, 0, 1, 15, 14)
    if horizontal:
        i.fill(1, 8, 14, 9, 'g')
    else:
        i.fill(7, 4, 8, 13, 'g')
    for y in (6, 11):
        i.line(2, y, 5 if not horizontal else 12, y, 'l')
    if not horizontal:
        for y in (6, 8, 11):
            i.line(10, y, 13, y, 'l')
    return i


def split_top_bottom():
    return split(True)


def split_left_right():
    return split(False)


def horizontal_scroll_bar():
    i = Icon()
    frame_window(i, 0, 1, 15, 14)
    text_lines(i, 2, 13, [(5, 12), (7, 9)])
    i.box(0, 10, 15, 14, 'B', 's')
    i.art(1, 11, ["k ", "kk", "k "])
    i.art(13, 11, [" k", "kk", " k"])
    i.fill(5, 11, 9, 13, 'g')
    return i


def show_markers():
    # Text with words marked in the markers' colours.
    i = Icon()
    i.box(1, 0, 14, 15, 'k', 'w')
    i.fill(3, 2, 8, 4, 'h')
    i.fill(6, 7, 12, 9, 'p')
    i.fill(3, 11, 9, 13, 'e')
    text_lines(i, 3, 12, [(3, 10), (8, 10), (12, 10)])
    return i


def hover_preview():
    # The mouse pointer over a line, and the small preview beside it.
    i = Icon()
    i.box(6, 0, 15, 8, 'k', 'h')
    text_lines(i, 8, 13, [(2, 6), (4, 5), (6, 6)])
    i.art(0, 4, ["k      ",
                 "kk     ",
                 "kwk    ",
                 "kwwk   ",
                 "kwwwk  ",
                 "kwwwwk ",
                 "kwwwwwk",
                 "kwwkkkk",
                 "kwk    ",
                 "kk     ",
                 "k      "])
    return i


def to_tray():
    # A window going down into the notification area at the taskbar's end.
    i = Icon()
    frame_window(i, 0, 0, 8, 6)
    i.box(0, 12, 15, 15, 'k', 's')
    i.box(9, 12, 15, 15, 'k', 'w')
    i.set(11, 13, 'G')
    i.set(13, 13, 'r')
    i.set(11, 14, 'b')
    i.set(13, 14, 'o')
    arrow(i, 12, 10, 'down', 'G', 'D', length=8, head=2)
    return i


def full_screen():
    # Four arrows out to the screen's corners.
    i = Icon()
    i.box(3, 3, 12, 12, 'B', 'c')
    for x, y, dx, dy in ((0, 0, 1, 1), (15, 0, -1, 1), (0, 15, 1, -1), (15, 15, -1, -1)):
        i.line(x, y, x + 4 * dx, y + 4 * dy, 'k')
        i.line(x, y, x + 3 * dx, y, 'k')
        i.line(x, y, x, y + 3 * dy, 'k')
    return i


def minimize_window():
    i = Icon()
    frame_window(i, 0, 1, 15, 14)
    i.fill(3, 10, 12, 12, 'k')
    return i


def stretch(vertical):
    i = Icon()
    frame_window(i, 3 if vertical else 0, 0 if vertical else 3, 12 if vertical else 15, 15 if vertical else 12)
    if vertical:
        arrow(i, 7, 4, 'up', 'G', 'D', length=4, head=2)
        arrow(i, 7, 14, 'down', 'G', 'D', length=4, head=2)
        i.line(7, 8, 7, 10, 'G')
    else:
        arrow(i, 1, 9, 'left', 'G', 'D', length=6, head=2)
        arrow(i, 14, 9, 'right', 'G', 'D', length=6, head=2)
    return i


def stretch_vertical():
    return stretch(True)


def stretch_horizontal():
    return stretch(False)


def skin():
    # A paint brush with its coloured bristles.
    i = Icon()
    i.art(0, 0, ["          kkk   ",
                 "         knnnk  ",
                 "        knnnk   ",
                 "       knnnk    ",
                 "      knnnk     ",
                 "     ksssk      ",
                 "    ksssk       ",
                 "   kbbbk        ",
                 "  kbrrbk        ",
                 " kbrroobk       ",
                 " kbrooGbk       ",
                 "kbrooGGbk       ",
                 "kbooGGbk        ",
                 "kboGGbk         ",
                 " kbbbk          ",
                 "  kkk           "])
    return i


def tools_config():
    # A spanner.
    i = Icon()
    i.art(0, 0, ["          kkk   ",
                 "         kssk   ",
                 "        kssk  k ",
                 "        kssk kk ",
                 "        ksskksk ",
                 "       kssssssk ",
                 "      kssssssk  ",
                 "     kssskkkk   ",
                 "    ksssk       ",
                 "   ksssk        ",
                 "  ksssk         ",
                 " ksssk          ",
                 "kssgk           ",
                 "ksgk            ",
                 " kk             ",
                 "                "])
    return i


def favorite_add():
    i = Icon()
    i.art(0, 0, STAR)
    corner(i, PLUS)
    return i


def favorite_organize():
    # The star over a list of entries.
    i = Icon()
    i.box(4, 5, 15, 15, 'k', 'w')
    for y in (8, 10, 12):
        i.line(6, y, 13, y, 'l')
    i.art(0, 0, [row[:11] for row in STAR[:10]])
    return i


def save_tab_state():
    # Tabs over a disk: the open tabs kept.
    i = Icon()
    for x in (0, 5, 10):
        i.box(x, 0, x + 5, 4, 'B', 'c')
    i.line(0, 4, 15, 4, 'B')
    disk(i, 3, 5, 11)
    return i


def new_window():
    # A document window beside another one of the same document.
    i = Icon()
    frame_window(i, 0, 0, 10, 10, 'G', 'D')
    frame_window(i, 5, 5, 15, 15, 'G', 'D')
    text_lines(i, 7, 13, [(9, 6), (11, 5), (13, 6)])
    return i


def tab_row(icon):
    for x in (0, 5, 10):
        icon.box(x, 0, x + 5, 4, 'B', 'c')
    icon.box(5, 0, 10, 4, 'B', 'w')
    icon.line(0, 4, 15, 4, 'B')
    icon.line(6, 4, 9, 4, 'w')


def tab_left():
    i = Icon()
    tab_row(i)
    arrow(i, 1, 10, 'left', 'G', 'D', length=12, head=4)
    return i


def tab_right():
    i = Icon()
    tab_row(i)
    arrow(i, 14, 10, 'right', 'G', 'D', length=12, head=4)
    return i


def close_all_tabs():
    i = Icon()
    tab_row(i)
    i.box(0, 4, 15, 14, 'B', 'w')
    i.art(4, 6, CROSS)
    return i


def cascade():
    i = Icon()
    frame_window(i, 0, 0, 9, 8)
    frame_window(i, 3, 3, 12, 11)
    frame_window(i, 6, 6, 15, 15)
    return i


def tile_stacked():
    i = Icon()
    frame_window(i, 0, 1, 15, 7)
    frame_window(i, 0, 8, 15, 14)
    return i


def tile_side_by_side():
    i = Icon()
    frame_window(i, 0, 1, 7, 14)
    frame_window(i, 8, 1, 15, 14)
    return i


def window_list():
    # A list of windows, one of them chosen.
    i = Icon()
    i.box(0, 1, 15, 14, 'k', 'w')
    for y in (3, 7, 11):
        i.box(2, y, 5, y + 2, 'B', 'c')
        i.line(7, y + 1, 13, y + 1, 'l')
    i.fill(1, 6, 14, 10, 'b')
    i.box(2, 7, 5, 9, 'w', 'c')
    i.line(7, 8, 13, 8, 'w')
    return i


def help_contents():
    i = Icon()
    i.disc(7.5, 7.5, 7.2, 'D', 'G')
    i.art(4, 3, [" wwww ",
                 "ww  ww",
                 "    ww",
                 "   ww ",
                 "  ww  ",
                 "  ww  ",
                 "      ",
                 "  ww  ",
                 "  ww  "])
    return i


def check_update():
    # A green arrow down into a tray: the newer version fetched.
    i = Icon()
    i.disc(7.5, 6, 5.8, 'B', 'c')
    arrow(i, 7, 12, 'down', 'G', 'D', length=10, head=3)
    arrow(i, 8, 12, 'down', 'G', 'D', length=10, head=3)
    i.box(0, 13, 15, 15, 'k', 's')
    return i
