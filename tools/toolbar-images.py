#!/usr/bin/env python3
"""Writes the image strips of the frame's tool bar (resources/Vemo/ToolBar.bmp) and of its web
preview bar (resources/Vemo/WebBar.bmp): 16 x 16 images side by side on light grey
(192, 192, 192), the tool bars' transparent colour, one per command of the bar's tool bar resource
in resources/Vemo/ToolBar.rc and in its order (the script stops when the two lists differ). The
menus show the same images beside the same commands. The pixel drawings are in
tools/toolbar_pictures_text.py and tools/toolbar_pictures_view.py, the canvas and the parts they
share in tools/toolbar_art.py. Run it again after changing a drawing."""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The drawings are named in the tables below.
from toolbar_art import COLOURS  # noqa: E402
from toolbar_pictures_text import *  # noqa: E402,F401,F403
from toolbar_pictures_view import *  # noqa: E402,F401,F403

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'Vemo')


PICTURES = [
    # files
    (57600, file_new), (57601, file_open), (36001, open_from_history), (33216, open_from_current_folder),
    (32991, last_open_files), (32994, startup_group), (33399, reopen_closed), (32995, file_close),
    (57603, file_save), (57604, file_save_as), (33181, file_save_all), (57606, page_setup), (57607, file_print),
    (36093, convert_folder_encoding), (57665, app_exit), (33217, exit_all),
    # editing
    (57643, edit_undo), (57644, edit_redo), (57635, edit_cut), (57634, edit_copy), (33271, quoted_copy),
    (57637, edit_paste), (33357, paste_times), (33206, delete_character), (33208, delete_line),
    (33398, duplicate_line), (57642, select_all), (33191, select_line), (34230, select_word),
    # conversions
    (33391, reconvert), (33136, to_upper), (33137, to_lower), (33138, to_half_width), (33273, to_full_width),
    (33139, to_hiragana), (33140, to_katakana), (33141, tab_to_spaces), (33142, spaces_to_tab),
    (33160, comment_lines), (33161, uncomment_lines),
    # line ends, ruled lines, inserted texts
    (33393, eol_crlf), (33394, eol_cr), (33395, eol_lf), (33373, rule_up), (33374, rule_down), (33375, rule_left),
    (33376, rule_right), (33202, date_time), (33204, path_list), (33199, path_to_clipboard), (33278, name_to_clipboard),
    # bookmarks, completion, write protection
    (33009, bookmark_toggle), (33010, bookmark_clear), (33011, bookmark_next), (33013, bookmark_previous),
    (33388, complete_word), (33390, auto_complete), (33037, write_protect),
    # panes and bars
    (33219, explorer_pane), (33277, favorites_pane), (36002, tab_history_pane), (33044, outline_pane),
    (33303, macro_pane), (33320, clipboard_pane), (33040, outline_bar), (33087, search_bar), (33218, multi_row_tabs),
    # search and jumps
    (32791, search_find), (32809, search_next), (32808, search_previous), (32817, search_replace),
    (32810, word_next), (32811, word_previous), (33192, highlight_selection), (36081, clear_highlight),
    (32824, find_in_folder), (32826, replace_in_folder), (32832, next_place), (32836, previous_place),
    (33039, jump_to_line), (33263, file_top), (33264, file_end), (33392, matching_bracket), (33061, tag_jump),
    (33063, tag_file),
    # macros
    (32788, macro_record), (32789, macro_run), (33363, macro_run_times), (33300, macro_save), (33301, macro_load),
    # display
    (33193, plain_view), (33194, csv_mode), (33195, tsv_mode), (33198, column_width), (33309, web_preview),
    (33210, no_wrap), (33211, wrap_fixed), (33212, wrap_window), (33046, font_larger), (33047, font_smaller),
    (33049, font_reset), (33186, split_top_bottom), (33187, split_left_right), (34271, horizontal_scroll_bar),
    (36094, show_markers), (36095, hover_preview),
    # the window's state
    (33135, to_tray), (33285, full_screen), (33267, always_on_top), (33378, minimize_window),
    (33379, stretch_vertical), (33380, stretch_horizontal),
    # settings, favorites
    (32845, format_settings), (32988, options), (33325, skin), (33462, tools_config), (33274, favorite_add),
    (33275, favorite_organize), (36011, save_tab_state),
    # windows and help
    (33291, new_frame), (33209, new_window), (33024, tab_left), (33026, tab_right), (33032, close_all_tabs),
    (57650, cascade), (57651, tile_stacked), (57652, tile_side_by_side), (33180, window_list),
    (33183, help_contents), (33912, check_update), (57664, about),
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
    # An 8-bit BMP whose colour table is the palette: a third of the size of a 24-bit one, and the
    # colours are still exact.
    palette = list(COLOURS)
    width, height = 16 * len(icons), 16
    stride = (width + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for icon in icons:
            row += bytes(palette.index(ch) for ch in icon.px[y])
        pixels += row + bytes(stride - width)
    table = b''.join(bytes([b, g, r, 0]) for r, g, b in COLOURS.values())
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, len(palette), 0)
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    with open(path, 'wb') as f:
        f.write(header + info + table + bytes(pixels))


for pictures, name, strip in [(PICTURES, 'IDR_MAINFRAME', 'ToolBar.bmp'), (WEB_PICTURES, 'IDR_WEB_BAR', 'WebBar.bmp')]:
    if [command for command, _ in pictures] != resource_ids(name):
        sys.exit('toolbar-images.py: the drawings and the tool bar resource ' + name + ' in ToolBar.rc list different commands')
    write_strip(os.path.join(HERE, strip), [draw() for _, draw in pictures])
