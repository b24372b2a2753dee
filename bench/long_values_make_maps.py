#!/usr/bin/env python3
"""Writes maps that each hold one very long value naming a file, for bench/long_values.sh:

  sky20.map     worldspawn's "sky" of 20 MB in a map source
  sky10.bsp     the same of 10 MB in a compiled map's entities lump
  noise10.map   a target_speaker's "noise" of 10 MB in a map source
  noise10.bsp   the same in a compiled map
  face10.map    a brush face whose texture name is 10 MB long
  model10.map   a misc_model's "model" of 10 MB ending in .md2

Usage: long_values_make_maps.py OUT_DIR"""
import struct
import sys
from pathlib import Path

MB = 1 << 20
HEADER_SIZE = 160
TEXINFO_SIZE = 76


def entities(*entity_lines) -> bytes:
    text = ""
    for lines in entity_lines:
        text += "{\n" + "".join(line + "\n" for line in lines) + "}\n"
    return text.encode()


def worldspawn(*extra):
    return ['"classname" "worldspawn"', *extra]


def bsp(entity_text: bytes) -> bytes:
    """A compiled map with one texinfo record and the entity text, lumps after the header."""
    texinfo = b"\0" * 40 + b"e1u1/floor1_1".ljust(32, b"\0") + b"\0" * 4
    lumps = [(0, 0)] * 19
    texinfo_at = HEADER_SIZE
    entities_at = texinfo_at + len(texinfo)
    lumps[5] = (texinfo_at, len(texinfo))
    lumps[0] = (entities_at, len(entity_text) + 1)
    header = b"IBSP" + struct.pack("<i", 38)
    for offset, length in lumps:
        header += struct.pack("<ii", offset, length)
    return header + texinfo + entity_text + b"\0"


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    long = lambda size: "a" * size
    face = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) %s 0 0 0 1 1"
    brush = ["{", face % long(10 * MB), "}"]
    files = {
        "sky20.map": entities(worldspawn('"sky" "%s"' % long(20 * MB))),
        "sky10.bsp": bsp(entities(worldspawn('"sky" "%s"' % long(10 * MB)))),
        "noise10.map": entities(worldspawn(),
                                ['"classname" "target_speaker"', '"noise" "%s"' % long(10 * MB)]),
        "noise10.bsp": bsp(entities(worldspawn(), ['"classname" "target_speaker"',
                                                   '"noise" "%s"' % long(10 * MB)])),
        "face10.map": entities(worldspawn(*brush)),
        "model10.map": entities(worldspawn(), ['"classname" "misc_model"',
                                               '"model" "models/%s.md2"' % long(10 * MB)]),
    }
    for name, data in files.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
