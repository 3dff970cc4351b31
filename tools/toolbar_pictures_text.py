"""The pictures of the commands of the File and Edit menus on the frame's tool bar: files,
editing, conversions, line ends and ruled lines, inserted texts, bookmarks, completion and write
protection (tools/toolbar-images.py writes them into the strip)."""
from toolbar_art import (COUNT, CROSS, PLUS, TURN, Icon, arrow, badge, big_a, clipboard, corner, disk, folder,
                         open_folder, page, text, text_lines)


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
    open_folder(i)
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


def open_from_history():
    i = Icon()
    open_folder(i)
    i.disc(11.5, 11.5, 4.4, 'B', 'w')
    i.line(11, 9, 11, 12, 'k')
    i.line(12, 12, 13, 12, 'k')
    return i


def open_from_current_folder():
    # The open folder with a pin: the folder of the document at hand.
    i = Icon()
    open_folder(i)
    i.art(10, 7, ["  RRR ",
                  " RrrrR",
                  " RrwrR",
                  " RrrrR",
                  "  RrR ",
                  "   R  ",
                  "   R  ",
                  "   R  "])
    return i


def last_open_files():
    # Stacked pages with a turning arrow: the files of the last session again.
    i = Icon()
    page(i, 3, 0, 11, 10, lines=False)
    page(i, 6, 3, 15, 15)
    badge(i, 0, 9, TURN)
    return i


def startup_group():
    # Stacked pages with a green flag: the group opened at start-up.
    i = Icon()
    page(i, 0, 2, 8, 12, lines=False)
    page(i, 3, 4, 11, 15)
    i.line(12, 1, 12, 15, 'k')
    i.art(13, 1, ["GG ",
                  "GGG",
                  "GG ",
                  "G  "])
    i.fill(13, 1, 15, 3, 'G')
    i.set(15, 4, '.')
    return i


def reopen_closed():
    # A page coming back: an orange arrow leaves it to the left.
    i = Icon()
    page(i, 5, 0, 15, 15)
    arrow(i, 0, 11, 'left', 'o', 'R', length=8, head=3)
    return i


def file_close():
    i = Icon()
    page(i, 1, 0, 11, 13)
    corner(i, CROSS)
    return i


def page_setup():
    # A page with its margins dashed in blue and a ruler along the top.
    i = Icon()
    i.box(2, 3, 13, 15, 'k', 'w')
    for x in range(4, 12, 2):
        i.set(x, 5, 'b')
        i.set(x, 13, 'b')
    for y in range(5, 14, 2):
        i.set(4, y, 'b')
        i.set(11, y, 'b')
    i.fill(0, 0, 15, 1, 'y')
    for x in range(0, 16, 3):
        i.set(x, 1, 'k')
    i.line(0, 2, 15, 2, 'Y')
    return i


def convert_folder_encoding():
    # A folder whose letters turn into others.
    i = Icon()
    folder(i, 0, 1, 15, 15)
    x = text(i, 2, 7, 'A', 'B')
    x = text(i, x, 7, '>', 'k')
    text(i, x, 7, 'a', 'r')
    return i


def door(icon, x0):
    icon.box(x0, 1, x0 + 7, 15, 'k', 'n')
    icon.fill(x0 + 2, 3, x0 + 5, 13, 'Y')
    icon.set(x0 + 5, 8, 'k')


def app_exit():
    # An open door with a green arrow going out of it.
    i = Icon()
    door(i, 1)
    arrow(i, 15, 8, 'right', 'G', 'D', length=8, head=3)
    return i


def exit_all():
    # Two doors, both closing: everything ends.
    i = Icon()
    door(i, 0)
    door(i, 8)
    corner(i, CROSS)
    return i


def quoted_copy():
    # The copy picture whose front page quotes its lines with ">".
    i = Icon()
    page(i, 1, 1, 9, 11)
    page(i, 5, 4, 15, 15, lines=False)
    for y in (8, 10, 12):
        i.set(7, y - 1, 'r')
        i.set(8, y, 'r')
        i.set(7, y + 1, 'r')
        i.line(10, y, 13, y, 'l')
    return i


def paste_times():
    i = Icon()
    i.box(0, 1, 9, 14, 'k', 'n')
    i.box(3, 0, 6, 2, 'k', 's')
    page(i, 4, 5, 11, 13)
    corner(i, COUNT)
    return i


def delete_character():
    # A letter struck out in red, the caret beside it.
    i = Icon()
    big_a(i, 1, 4, 'k')
    i.line(0, 13, 9, 2, 'r')
    i.line(1, 13, 10, 2, 'r')
    i.line(12, 2, 12, 13, 'b')
    i.line(11, 2, 13, 2, 'b')
    i.line(11, 13, 13, 13, 'b')
    return i


def delete_line():
    # Lines of text; the middle one marked red and struck out.
    i = Icon()
    text_lines(i, 0, 15, [(2, 12), (5, 9), (11, 13), (14, 7)])
    i.fill(0, 7, 15, 9, 'r')
    i.line(1, 8, 14, 8, 'w')
    return i


def duplicate_line():
    # A blue line of text and its copy under it, with a green plus.
    i = Icon()
    text_lines(i, 0, 15, [(1, 12), (12, 6), (15, 5)])
    i.fill(0, 3, 10, 4, 'b')
    i.fill(0, 7, 10, 8, 'c')
    i.line(0, 6, 10, 6, 'b')
    i.line(0, 9, 10, 9, 'b')
    i.art(9, 9, PLUS)
    return i


def select_line():
    # Lines of text, one of them selected from edge to edge.
    i = Icon()
    text_lines(i, 1, 14, [(2, 11), (12, 9), (14, 12)])
    i.fill(0, 5, 15, 9, 'b')
    i.line(1, 7, 12, 7, 'w')
    return i


def select_word():
    # Lines of text, one word of the middle line selected.
    i = Icon()
    text_lines(i, 0, 15, [(2, 13), (12, 10), (14, 14)])
    i.line(0, 7, 3, 7, 'k')
    i.fill(5, 4, 11, 10, 'b')
    i.line(6, 7, 10, 7, 'w')
    i.line(13, 7, 15, 7, 'k')
    return i


HIRAGANA_A = ["   k     ",
              "kkkkkkk  ",
              "   k     ",
              "  kkkkk  ",
              " k k   k ",
              "k  k  k k",
              "k kk k  k",
              " k  k  k ",
              "       k "]


KATAKANA_A = ["kkkkkkkk",
              "      kk",
              "   k kk ",
              "   kkk  ",
              "   k    ",
              "  kk    ",
              " kk     ",
              "kk      "]


def reconvert():
    # A kana with the turning arrow of a conversion done again.
    i = Icon()
    i.art(0, 0, HIRAGANA_A)
    corner(i, TURN)
    return i


def to_upper():
    i = Icon()
    i.art(0, 3, ["  kk   kkkk ",
                 " kkkk  kk kk",
                 "kk  kk kk kk",
                 "kk  kk kkkk ",
                 "kkkkkk kk kk",
                 "kk  kk kk kk",
                 "kk  kk kkkk "])
    arrow(i, 13, 10, 'up', 'G', 'D', length=5, head=2)
    return i


def to_lower():
    i = Icon()
    i.art(0, 3, ["       kk   ",
                 "       kk   ",
                 " kkkk  kkkk ",
                 "    kk kk kk",
                 " kkkkk kk kk",
                 "kk  kk kk kk",
                 " kkkkk kkkk "])
    arrow(i, 13, 14, 'down', 'G', 'D', length=5, head=2)
    return i


def width_frame(icon):
    icon.box(0, 0, 15, 15, 'B', 'w')
    for x, y in ((0, 0), (15, 0), (0, 15), (15, 15)):
        icon.set(x, y, '.')


def to_half_width():
    # The square of a full-width letter, the letter in its left half only.
    i = Icon()
    width_frame(i)
    for y in range(2, 14, 2):
        i.set(8, y, 'l')
    i.art(2, 4, ["  k  ",
                 " k k ",
                 " k k ",
                 "k   k",
                 "kkkkk",
                 "k   k",
                 "k   k"])
    return i


def to_full_width():
    i = Icon()
    width_frame(i)
    i.art(2, 3, ["    kk    ",
                 "   kkkk   ",
                 "  kk  kk  ",
                 " kk    kk ",
                 " kkkkkkkk ",
                 "kk      kk",
                 "kk      kk",
                 "kk      kk"])
    return i


def to_hiragana():
    i = Icon()
    width_frame(i)
    i.art(3, 3, HIRAGANA_A)
    return i


def to_katakana():
    i = Icon()
    width_frame(i)
    i.art(4, 4, KATAKANA_A)
    return i


TAB_MARK = ["B    B",
            "BB   B",
            "BBBBBB",
            "BB   B",
            "B    B"]


def tab_and_blanks(tab_first):
    # A tab mark and dots of blanks, each after the line's start, and an arrow down from the one
    # to the other.
    i = Icon()
    tab_y, blank_y = (0, 13) if tab_first else (10, 3)
    i.line(0, tab_y, 0, tab_y + 4, 'k')
    i.art(1, tab_y, TAB_MARK)
    i.line(0, blank_y - 2, 0, blank_y + 2, 'k')
    for x in (1, 4, 7):
        i.fill(x, blank_y, x + 1, blank_y + 1, 'B')
    arrow(i, 12, 15, 'down', 'G', 'D', length=14, head=3)
    return i


def tab_to_spaces():
    return tab_and_blanks(True)


def spaces_to_tab():
    return tab_and_blanks(False)


def comment_lines():
    # Lines of code behind green comment marks.
    i = Icon()
    for y in (1, 6, 11):
        i.line(0, y + 3, 2, y, 'D')
        i.line(3, y + 3, 5, y, 'D')
        i.line(7, y + 2, 14, y + 2, 'G')
    return i


def uncomment_lines():
    # The comment marks struck out: the lines are code again.
    i = Icon()
    for y in (1, 6, 11):
        i.line(0, y + 3, 2, y, 'g')
        i.line(3, y + 3, 5, y, 'g')
        i.line(7, y + 2, 14, y + 2, 'k')
    i.line(0, 15, 7, 0, 'r')
    i.line(1, 15, 8, 0, 'r')
    return i


def line_end(first, second, c, edge):
    # The letters of a line end and its return arrow.
    i = Icon()
    text(i, 0, 1, first, edge)
    if second:
        text(i, 0, 9, second, edge)
    i.art(9, 1, ["    " + c + c,
                 "    " + c + c,
                 "    " + c + c,
                 "  " + c + " " + c + c,
                 " " + c + c + " " + c + c,
                 c + c + c + c + c + c + c,
                 " " + c + c + c + c + c + c,
                 "  " + c])
    return i


def eol_crlf():
    return line_end('CR', 'LF', 'b', 'B')


def eol_cr():
    return line_end('CR', '', 'o', 'R')


def eol_lf():
    return line_end('LF', '', 'G', 'D')


RULE_UP = ["       BB       ",
           "      BbbB      ",
           "     BbbbbB     ",
           "    BbbbbbbB    ",
           "    BBBkkBBB    ",
           "       kk       ",
           "       kk       ",
           "       kk       ",
           "       kk       ",
           "       kk       ",
           "       kk       ",
           "  kkkkkkk       ",
           "  kkkkkkk       ",
           "                ",
           "                ",
           "                "]


def ruled_line(direction):
    # A ruled line drawn on from its corner, the arrow at its end.
    i = Icon()
    rows = RULE_UP
    if direction == 'down':
        rows = rows[::-1]
    elif direction in ('left', 'right'):
        rows = [''.join(row[x] for row in rows) for x in range(16)]
        if direction == 'right':
            rows = [row[::-1] for row in rows]
    i.art(0, 0, rows)
    return i


def rule_up():
    return ruled_line('up')


def rule_down():
    return ruled_line('down')


def rule_left():
    return ruled_line('left')


def rule_right():
    return ruled_line('right')


def date_time():
    # A calendar page with a small clock.
    i = Icon()
    i.box(0, 1, 12, 13, 'k', 'w')
    i.fill(1, 2, 11, 4, 'r')
    for y in (6, 9):
        for x in (2, 5, 8):
            i.fill(x, y, x + 1, y + 1, 'g')
    i.disc(11.5, 11.5, 4.4, 'B', 'w')
    i.line(11, 9, 11, 12, 'k')
    i.line(12, 12, 13, 12, 'k')
    return i


def path_list():
    # A list whose every line starts with a folder.
    i = Icon()
    i.box(1, 0, 14, 15, 'k', 'w')
    for y in (2, 7, 12):
        i.fill(3, y, 6, y + 2, 'y')
        i.line(3, y, 4, y, 'Y')
        i.line(8, y + 1, 12, y + 1, 'k')
    return i


def path_to_clipboard():
    i = Icon()
    clipboard(i, 0, 0, 11, 15)
    i.fill(2, 4, 9, 13, 'w')
    i.line(3, 7, 8, 7, 'l')
    i.line(3, 10, 8, 10, 'l')
    folder(i, 7, 9, 15, 15)
    return i


def name_to_clipboard():
    i = Icon()
    clipboard(i, 0, 0, 11, 15)
    i.fill(2, 4, 9, 13, 'w')
    i.line(3, 7, 8, 7, 'l')
    i.line(3, 10, 8, 10, 'l')
    page(i, 9, 7, 15, 15, lines=False)
    i.line(11, 12, 13, 12, 'l')
    return i


def ribbon(icon, x0):
    # A blue bookmark ribbon with a notch at its foot.
    icon.art(x0, 0, ["BBBBBBB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbbbbB",
                     "BcbBbbB",
                     "BbB BbB",
                     "BB   BB",
                     "B     B"])


def bookmark_toggle():
    i = Icon()
    text_lines(i, 0, 15, [(3, 16), (7, 16), (11, 16), (15, 16)], 'l')
    ribbon(i, 4)
    return i


def bookmark_clear():
    i = Icon()
    ribbon(i, 1)
    corner(i, CROSS)
    return i


def bookmark_next():
    i = Icon()
    ribbon(i, 0)
    arrow(i, 12, 15, 'down', 'G', 'D', length=7, head=3)
    return i


def bookmark_previous():
    i = Icon()
    ribbon(i, 0)
    arrow(i, 12, 3, 'up', 'G', 'D', length=7, head=3)
    i.fill(9, 0, 15, 1, '.')
    arrow(i, 12, 2, 'up', 'G', 'D', length=7, head=3)
    return i


def complete_word():
    # A word being typed, its caret, and the list of candidates under it.
    i = Icon()
    text(i, 0, 0, 'ab', 'k')
    i.line(8, 0, 8, 5, 'b')
    i.box(2, 6, 15, 15, 'k', 'w')
    i.fill(3, 7, 14, 9, 'b')
    i.line(4, 8, 11, 8, 'w')
    i.line(4, 11, 12, 11, 'l')
    i.line(4, 13, 10, 13, 'l')
    return i


def write_protect():
    # A padlock.
    i = Icon()
    i.art(0, 0, ["                ",
                 "     gggggg     ",
                 "    gg    gg    ",
                 "    g      g    ",
                 "    g      g    ",
                 "    g      g    ",
                 "  kkkkkkkkkkkk  ",
                 "  kyyyyyyyyyyk  ",
                 "  kyyyyyyyyyyk  ",
                 "  kyyyykkyyyyk  ",
                 "  kyyyykkyyyyk  ",
                 "  kyyyyykyyyyk  ",
                 "  kyyyyykyyyyk  ",
                 "  kYYYYYYYYYYk  ",
                 "  kkkkkkkkkkkk  ",
                 "                "])
    return i
