"""The canvas and the shared parts of the tool bars' 16 x 16 pictures, which the drawings of
tools/toolbar_pictures_text.py and tools/toolbar_pictures_view.py use: a grid of palette letters,
lines, boxes and discs, the parts that several pictures share (a page, a folder, a disk, a window,
a clipboard, arrows), a small font for letters and the badges set in a picture's corner (plus,
minus, cross, count, turning arrows)."""

COLOURS = {
    '.': (192, 192, 192),  # transparent
    'k': (40, 40, 40), 'w': (255, 255, 255), 'g': (128, 128, 128), 's': (212, 212, 212),
    'l': (120, 140, 175), 'y': (250, 214, 96), 'Y': (200, 150, 40), 'n': (160, 110, 50),
    'b': (50, 100, 200), 'B': (20, 50, 120), 'c': (170, 205, 245), 'r': (215, 40, 40),
    'R': (130, 20, 20), 'G': (40, 165, 60), 'D': (20, 95, 35), 'o': (240, 140, 30),
    'p': (235, 120, 200), 'e': (110, 210, 235), 'h': (255, 244, 130),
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


def folder(icon, x0, y0, x1, y1):
    # A closed folder: a tab at the top left, a yellow body.
    icon.box(x0, y0 + 2, x1, y1, 'k', 'y')
    icon.box(x0, y0, x0 + (x1 - x0) // 2 - 1, y0 + 2, 'k', 'Y')
    icon.line(x0 + 1, y0 + 3, x1 - 1, y0 + 3, 'Y')


def open_folder(icon):
    # The open folder of the open command, filling the icon.
    icon.art(0, 0, ["                ",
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


def clipboard(icon, x0, y0, x1, y1):
    # A brown board with its grey clip at the top.
    icon.box(x0, y0 + 1, x1, y1, 'k', 'n')
    cx = (x0 + x1) // 2
    icon.box(cx - 2, y0, cx + 2, y0 + 2, 'k', 's')


def text_lines(icon, x0, x1, rows, c='k'):
    # Lines of text: (y, length) pairs starting at x0, cut at x1.
    for y, length in rows:
        icon.line(x0, y, min(x1, x0 + length - 1), y, c)


def frame_window(icon, x0, y0, x1, y1, title='b', edge='B'):
    # A window with a title bar of two rows.
    icon.box(x0, y0, x1, y1, edge, 'w')
    icon.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, title)


def arrow(icon, x, y, direction, c, edge, length=5, head=3):
    # A solid arrow with its point at (x, y), pointing 'up', 'down', 'left' or 'right'; the shaft
    # is three pixels wide and the head 2 * head + 1 wide, both outlined in edge.
    dx, dy = {'up': (0, -1), 'down': (0, 1), 'left': (-1, 0), 'right': (1, 0)}[direction]
    px, py = -dy, dx  # across the arrow
    cells = {}
    for k in range(head + 1):
        for a in range(-k, k + 1):
            cells[(x - dx * k + px * a, y - dy * k + py * a)] = c
    for k in range(head + 1, length + 1):
        for a in (-1, 0, 1):
            cells[(x - dx * k + px * a, y - dy * k + py * a)] = c
    for (cx, cy) in list(cells):
        for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            n = (cx + ox, cy + oy)
            if n not in cells and 0 <= n[0] < 16 and 0 <= n[1] < 16:
                icon.set(n[0], n[1], edge)
    for (cx, cy), v in cells.items():
        icon.set(cx, cy, v)


def big_a(icon, x, y, c):
    # A bold capital A of seven by seven pixels.
    icon.art(x, y, ["  " + c + c + c + "  ",
                    " " + c + c + " " + c + c + " ",
                    c + c + "   " + c + c,
                    c + c + "   " + c + c,
                    c * 7,
                    c + c + "   " + c + c,
                    c + c + "   " + c + c])


# ---- a small font ----

FONT = {
    'A': ["010", "101", "111", "101", "101"], 'B': ["110", "101", "110", "101", "110"],
    'C': ["011", "100", "100", "100", "011"], 'F': ["111", "100", "110", "100", "100"],
    'L': ["100", "100", "100", "100", "111"], 'R': ["110", "101", "110", "101", "101"],
    'N': ["101", "111", "111", "101", "101"], 'a': ["000", "011", "101", "101", "011"],
    'b': ["100", "110", "101", "101", "110"], '+': ["000", "010", "111", "010", "000"],
    '1': ["010", "110", "010", "010", "111"], '2': ["110", "001", "010", "100", "111"],
    '3': ["110", "001", "010", "001", "110"], '>': ["100", "010", "001", "010", "100"],
    '/': ["001", "001", "010", "100", "100"], '(': ["01", "10", "10", "10", "01"],
    ')': ["10", "01", "01", "01", "10"], '{': ["011", "010", "100", "010", "011"],
    '}': ["110", "010", "001", "010", "110"], '?': ["110", "001", "010", "000", "010"],
}


def text(icon, x, y, letters, c):
    # Letters of the small font, one pixel apart; returns the x after the last.
    for ch in letters:
        rows = FONT[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == '1':
                    icon.set(x + i, y + j, c)
        x += len(rows[0]) + 1
    return x


# ---- badges set in a corner over a picture ----

def badge(icon, x, y, rows):
    icon.art(x, y, rows)


PLUS = ["  DDD  ",
        "  DGD  ",
        "DDDGDDD",
        "DGGGGGD",
        "DDDGDDD",
        "  DGD  ",
        "  DDD  "]

MINUS = ["       ",
         "       ",
         "RRRRRRR",
         "RrrrrrR",
         "RRRRRRR",
         "       ",
         "       "]

CROSS = ["RR   RR",
         "RrR RrR",
         " RrRrR ",
         "  RrR  ",
         " RrRrR ",
         "RrR RrR",
         "RR   RR"]

RESET = [" BBBB  ",
         "B    B ",
         "B   BBB",
         "B    B ",
         "B      ",
         "B    B ",
         " BBBB  "]

# The turning arrow of a thing done again.
TURN = [row.replace('B', 'D') for row in RESET]

COUNT = ["BBBBBBB",
         "BwBBBwB",
         "BwwBBwB",
         "BwBwBwB",
         "BwBBwwB",
         "BwBBBwB",
         "BBBBBBB"]


def corner(icon, rows):
    # A badge at the bottom right.
    badge(icon, 16 - len(rows[0]), 16 - len(rows), rows)
