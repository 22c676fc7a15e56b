#!/usr/bin/env python3
"""Draws the icons of Tolvane's dialogs and writes them as XPM (built into
the program). Run from this directory after changing a picture; the outputs
are kept in the repository. The desktop's icons and the program file's are
drawn from tolvane.svg at build time.

main32: a sheet of paper with a bent corner and a green arrow pointing right
        (a file turned into another), 16 colours.
about32/about48: a blue disc with a white "i", 16 and up to 256 colours.
"""
import math

TRANSPARENT = None


def main_icon(size=32):
    img = [[TRANSPARENT] * size for _ in range(size)]
    paper, edge, fold = (0xFF, 0xFF, 0xFF), (0x40, 0x40, 0x40), (0xC0, 0xC0, 0xC0)
    for y in range(2, 30):
        for x in range(5, 24):
            img[y][x] = paper
    for y in range(2, 30):
        img[y][5] = img[y][23] = edge
    for x in range(5, 24):
        img[2][x] = img[29][x] = edge
    # bent top-right corner
    for i in range(7):
        for x in range(23 - 6 + i, 24):
            img[2 + i][x] = TRANSPARENT
        img[2 + i][23 - 6 + i] = edge
        for x in range(17, 17 + i):
            img[2 + i][x] = fold
        img[8][17 + i] = edge
    # lines of text
    for y in (12, 15, 18, 21, 24):
        for x in range(8, 20 if y != 24 else 15):
            img[y][x] = (0x00, 0x00, 0x80)
    # the arrow
    green, dark = (0x00, 0x80, 0x00), (0x00, 0x40, 0x00)
    for y in range(17, 22):
        for x in range(14, 24):
            img[y][x] = green
    for i in range(8):
        for y in range(19 - i, 20 + i):
            img[y][31 - i - 1] = green
    for i in range(8):
        img[19 - i][30 - i] = dark
        img[19 + i][30 - i] = dark
    return img


def about_icon(size, levels):
    img = [[TRANSPARENT] * size for _ in range(size)]
    c = (size - 1) / 2
    r = size / 2 - 1
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d <= r:
                # shade from light blue at the top left to dark blue
                t = min(1.0, max(0.0, ((x + y) / (2 * size))))
                step = round(t * (levels - 1)) / (levels - 1)
                img[y][x] = (0x20, int(0x90 - 0x60 * step), int(0xFF - 0x70 * step))
            if r - 1 < d <= r:
                img[y][x] = (0x00, 0x00, 0x60)
    # the white "i": a dot and a stem
    u = size / 32
    for y in range(size):
        for x in range(size):
            if math.hypot(x - c, y - 9 * u) <= 2.2 * u:
                img[y][x] = (0xFF, 0xFF, 0xFF)
            if abs(x - c) <= 2 * u and 13 * u <= y <= 25 * u:
                img[y][x] = (0xFF, 0xFF, 0xFF)
    return img


def write_xpm(img, name, path):
    colours = sorted({p for row in img for p in row if p is not None})
    chars = '.#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@$%&*=-+;:<>,?/|~^'
    per = 1 if len(colours) < len(chars) else 2
    codes = {}
    for i, col in enumerate(colours):
        codes[col] = chars[i + 1] if per == 1 else chars[(i + 1) // len(chars)] + chars[(i + 1) % len(chars)]
    codes[None] = ' ' * per
    size = len(img)
    lines = ['/* XPM */', f'static const char* const {name}_xpm[] = {{',
             f'"{size} {size} {len(colours) + 1} {per}",', f'"{" " * per} c None",']
    lines += [f'"{codes[c]} c #{c[0]:02X}{c[1]:02X}{c[2]:02X}",' for c in colours]
    rows = ['"' + ''.join(codes[p] for p in row) + '"' for row in img]
    lines += [r + ',' for r in rows[:-1]] + [rows[-1]]
    lines.append('};')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return len(colours)


if __name__ == '__main__':
    main = main_icon()
    assert write_xpm(main, 'main32', 'main32.xpm') <= 15
    assert write_xpm(about_icon(32, 8), 'about32', 'about32.xpm') <= 15
    assert write_xpm(about_icon(48, 200), 'about48', 'about48.xpm') <= 255
