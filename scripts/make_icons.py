#!/usr/bin/env python3
"""Writes data/tolvex.ico and data/sfx.ico: one 32x32 16-colour image each.

The self-extractor takes an icon only in this exact form (its image replaces the stub's own in
place), so both files are kept to it: BITMAPINFOHEADER, a 16-entry palette, the 4-bit colour
bitmap and the 1-bit AND mask, rows bottom-up. The pictures are drawn below, one character a
pixel; '.' is transparent.
"""
import os
import struct
import sys

# The 16 standard Windows colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Character -> palette index.
COLOURS = {
    'k': 0, 'r': 1, 'g': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, 's': 7,
    'd': 8, 'R': 9, 'G': 10, 'y': 11, 'b': 12, 'm': 13, 'c': 14, 'w': 15,
}

# A closed cardboard box with a band of tape: the package Tolvex puts together.
TOLVEX = """
................................
................................
..........kkkkkkkkkkkk..........
........kkooooooooooookk........
......kkooooooooooooooookk......
....kkoooooooooyyyyooooooookk...
...kooooooooooyyyyyyoooooooook..
...kkkooooooyyyyyyyyyyoooookkk..
...kookkkooyyyyyyyyyyyyookkrrk..
...kooooookkkyyyyyyyyykkkrrrrk..
...koooooooookkkyyyykkkrrrrrrk..
...kooooooooooookkkkrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...koookkkoooooooykrrrrrrrrrrk..
...kookwwwkoooooyykrrrrrrrrrrk..
...kookwwwkoooooyykrrrrrrrrrrk..
...koookkkoooooooykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kooooooooooooyykrrrrrrrrrrk..
...kkoooooooooooyykrrrrrrrrrkk..
.....kkoooooooooyykrrrrrrrkk....
.......kkoooooooyykrrrrrkk......
.........kkoooooyykrrrkk........
...........kkooooykrkk..........
.............kkkkkkk............
................................
................................
"""

# A window with a green arrow coming down out of it: the self-extractor's own picture.
SFX = """
................................
..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..
..knnnnnnnnnnnnnnnnnnnnnnwswsk..
..knnnnnnnnnnnnnnnnnnnnnnswswk..
..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..
..kssssssssssssssssssssssssssk..
..kswwwwwwwwwwwwwwwwwwwwwwwwsk..
..kswwwwwwwwwkkkkkkwwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwkkkkkGGGGkkkkkwwwwwsk..
..kswwwwwkGGGGGGGGGGGGkwwwwwsk..
..kswwwwwwkGGGGGGGGGGkwwwwwwsk..
..kswwwwwwwkGGGGGGGGkwwwwwwwsk..
..kswwwwwwwwkGGGGGGkwwwwwwwwsk..
..kswwwwwwwwwkGGGGkwwwwwwwwwsk..
..kswwwwwwwwwwkGGkwwwwwwwwwwsk..
..kswwwwwwwwwwwkkwwwwwwwwwwwsk..
..kswwwwwwwwwwwwwwwwwwwwwwwwsk..
..kswwwwkkkkkkkkkkkkkkkkwwwwsk..
..kswwwwkookkkkkkkkkkookwwwwsk..
..kswwwwkooooooooooooookwwwwsk..
..kswwwwkooooooooooooookwwwwsk..
..kswwwwkkkkkkkkkkkkkkkkwwwwsk..
..kswwwwwwwwwwwwwwwwwwwwwwwwsk..
..kssssssssssssssssssssssssssk..
..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..
................................
................................
"""

SIZE = 32


def parse(picture):
    rows = [line for line in picture.split('\n') if line]
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        raise ValueError('a picture must be 32 rows of 32 characters')
    return rows


def icon_bytes(picture):
    rows = parse(picture)
    xor_size = SIZE * SIZE // 2          # 4 bits a pixel; 16-byte rows need no padding
    and_size = SIZE * SIZE // 8          # 1 bit a pixel; 4-byte rows need no padding
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0,
                         xor_size + and_size, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):           # bitmaps run bottom-up
        indexes = [0 if c == '.' else COLOURS[c] for c in row]
        for i in range(0, SIZE, 2):
            xor.append(indexes[i] << 4 | indexes[i + 1])
        for i in range(0, SIZE, 8):
            byte = 0
            for bit, c in enumerate(row[i:i + 8]):
                if c == '.':
                    byte |= 0x80 >> bit
            mask.append(byte)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'data')
    for name, picture in (('tolvex.ico', TOLVEX), ('sfx.ico', SFX)):
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(icon_bytes(picture))


if __name__ == '__main__':
    main()
