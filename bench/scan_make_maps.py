#!/usr/bin/env python3
"""Writes compiled maps for the scan benchmark, each with 2,000 texinfo records and 64 KB of
entities, in one of two shapes:

  heavy      texture names drawn (with repeats) from a pool of 3,000, about 1,500 distinct per
             map; about 800 "noise" keys per map drawn from a pool of 400 sounds
  realistic  150 distinct textures per map from a pool of 3,500; a "noise" key every 40 entities

Both pools hold stock names (from the shipped lists) and custom ones, some in other letter case.
Usage: scan_make_maps.py OUT_DIR DATA_DIR COUNT [heavy|realistic]; writes maps.dml too."""
import random
import struct
import sys
from pathlib import Path

TEXINFO_SIZE = 76
HEADER_SIZE = 160
TEXINFO_RECORDS = 2000
ENTITIES_SIZE = 64 * 1024


def stock_names(path: Path, suffix: str):
    names = path.read_text(encoding="latin-1").split()
    return [n[: -len(suffix)] for n in names if n.endswith(suffix)]


def texinfo(name: str) -> bytes:
    raw = name.encode()[:32]
    return b"\0" * 40 + raw + b"\0" * (32 - len(raw)) + b"\0" * 4


def sky_line(index: int) -> str:
    return '"sky" "%s"' % ("unit1_" if index % 4 == 0 else "bench%d/night_" % (index % 50))


def fill(lines, rng: random.Random, size: int):
    """Light entities up to `size` bytes of text, then blanks to exactly ENTITIES_SIZE."""
    total = sum(len(l) + 1 for l in lines)
    while total < size - 120:
        more = ['{', '"classname" "light"', '"origin" "%d %d %d"' % (rng.randrange(-4096, 4096),
                rng.randrange(-4096, 4096), rng.randrange(-512, 512)), '"light" "300"', '}']
        lines += more
        total += sum(len(l) + 1 for l in more)
    text = ("\n".join(lines) + "\n").encode()
    return text + b" " * (ENTITIES_SIZE - len(text))


def speaker(sound: str):
    return ['{', '"classname" "target_speaker"', '"noise" "%s"' % sound, '}']


def realistic_entities(index: int, rng: random.Random) -> bytes:
    lines = ['{', '"classname" "worldspawn"', sky_line(index), '}']
    total, n = sum(len(l) + 1 for l in lines), 0
    while total < ENTITIES_SIZE - 400:
        n += 1
        more = ['{', '"classname" "light"', '"origin" "%d %d %d"' % (rng.randrange(-4096, 4096),
                rng.randrange(-4096, 4096), rng.randrange(-512, 512)), '"light" "300"', '}']
        if n % 40 == 0:
            sound = "bench%d/amb%d" % (index % 50, rng.randrange(30))
            more += speaker(sound + (".wav" if n % 80 else ""))
        lines += more
        total += sum(len(l) + 1 for l in more)
    return fill(lines, rng, ENTITIES_SIZE)


def heavy_entities(index: int, rng: random.Random, sounds) -> bytes:
    lines = ['{', '"classname" "worldspawn"', sky_line(index), '}']
    for _ in range(800):
        lines += speaker(rng.choice(sounds))
    return fill(lines, rng, ENTITIES_SIZE)


def write_map(path: Path, records: bytes, ents: bytes):
    lumps = [(0, 0)] * 19
    lumps[5] = (HEADER_SIZE, len(records))
    lumps[0] = (HEADER_SIZE + len(records), len(ents))
    header = b"IBSP" + struct.pack("<i", 38) + b"".join(struct.pack("<ii", o, l) for o, l in lumps)
    path.write_bytes(header + records + ents)


def main():
    out, data_dir, count = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
    shape = sys.argv[4] if len(sys.argv) > 4 else "realistic"
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(1)
    stock = stock_names(data_dir / "textures.txt", ".wal")
    names = []
    if shape == "heavy":
        custom = ["bench%d/Wall_%04d" % (i % 50, i) for i in range(2400)]
        # A few custom names again in other letter case: one entry each, the first form found.
        pool = rng.sample(stock, 500) + custom + [c.upper() for c in custom[:100]]
        stock_sounds = stock_names(data_dir / "sounds.txt", ".wav")
        sounds = ["%s%s" % (s, ".wav" if i % 2 else "") for i, s in enumerate(rng.sample(stock_sounds, 100))]
        sounds += ["bench%d/amb%03d%s" % (i % 20, i, ".wav" if i % 3 else "") for i in range(300)]
        for i in range(count):
            records = b"".join(texinfo(rng.choice(pool)) for _ in range(TEXINFO_RECORDS))
            name = "heavy%04d.bsp" % i
            write_map(out / name, records, heavy_entities(i, rng, sounds))
            names.append(name)
    else:
        pool = rng.sample(stock, 500) + ["bench%d/Wall_%04d" % (i % 50, i) for i in range(3000)]
        for i in range(count):
            chosen = rng.sample(pool, 150)
            records = b"".join(texinfo(chosen[k % len(chosen)]) for k in range(TEXINFO_RECORDS))
            name = "bench%04d.bsp" % i
            write_map(out / name, records, realistic_entities(i, rng))
            names.append(name)
    (out / "maps.dml").write_bytes(b"".join(n.encode() + b"\r\n" for n in names))


if __name__ == "__main__":
    main()
