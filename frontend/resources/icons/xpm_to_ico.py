#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) from Tolvane's XPM pictures, so that the
Windows program shows the same icons as the others.

    xpm_to_ico.py OUT.ico IMAGE.xpm:BITS [IMAGE.xpm:BITS ...]

Each image becomes one entry of the icon, in the order given, as a
device-independent bitmap of BITS bits per pixel (4: 16 colours, 8: 256
colours) with a palette of the picture's own colours and a transparency mask
for its "None" pixels. A picture with more colours than BITS allows is refused
rather than quantised.
"""
import re
import struct
import sys


def read_xpm(path):
    with open(path) as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolours, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + ncolours]:
        code, spec = line[:cpp], line[cpp:].split()
        value = spec[spec.index('c') + 1]
        if value.lower() == 'none':
            colours[code] = None
        elif value.startswith('#') and len(value) == 7:
            colours[code] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        else:
            sys.exit(f'{path}: colour {value!r} is not #RRGGBB or None')
    rows = strings[1 + ncolours:1 + ncolours + height]
    if len(rows) != height or any(len(r) != width * cpp for r in rows):
        sys.exit(f'{path}: the pixel rows do not match {width} x {height}')
    return [[colours[r[x * cpp:(x + 1) * cpp]] for x in range(width)] for r in rows]


def padded_row(bits):
    """Packs a row of bit strings and pads it to a multiple of four bytes."""
    data = int(''.join(bits) or '0', 2).to_bytes((len(''.join(bits)) + 7) // 8, 'big')
    return data + b'\0' * (-len(data) % 4)


def dib(img, bpp, path):
    height, width = len(img), len(img[0])
    # Index 0 is black, which also lies under the transparent pixels.
    palette = [(0, 0, 0)] + sorted({p for row in img for p in row if p not in (None, (0, 0, 0))})
    if len(palette) > 1 << bpp:
        sys.exit(f'{path}: {len(palette)} colours do not fit {bpp} bits per pixel')
    index = {c: i for i, c in enumerate(palette)}
    palette += [(0, 0, 0)] * ((1 << bpp) - len(palette))
    colour_rows, mask_rows = [], []
    for row in reversed(img):  # bitmaps are stored bottom-up
        colour_rows.append(padded_row([format(0 if p is None else index[p], f'0{bpp}b') for p in row]))
        mask_rows.append(padded_row(['1' if p is None else '0' for p in row]))
    pixels = b''.join(colour_rows) + b''.join(mask_rows)
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bpp, 0, len(pixels), 0, 0,
                         1 << bpp, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette[:1 << bpp])
    return width, height, header + table + pixels


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    images = []
    for arg in argv[2:]:
        path, bits = arg.rsplit(':', 1)
        images.append((int(bits), dib(read_xpm(path), int(bits), path)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for bpp, (width, height, data) in images:
        colours = 1 << bpp if bpp < 8 else 0
        out += struct.pack('<BBBBHHII', width % 256, height % 256, colours, 0, 1, bpp, len(data),
                           offset)
        offset += len(data)
    out += b''.join(data for _, (_, _, data) in images)
    with open(argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv)
