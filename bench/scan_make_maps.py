#!/usr/bin/env python3
"""Writes compiled maps for the scan benchmark: each with about 2,000 texinfo records and 64 KB of
entities, drawing on a few thousand distinct textures overall, some of them stock."""
import random
import struct
import sys
from pathlib import Path

TEXINFO_SIZE = 76
HEADER_SIZE = 160
ENTITIES_SIZE = 64 * 1024


def stock_textures(data_dir: Path):
    names = (data_dir / "textures.txt").read_text(encoding="latin-1").split()
    return [n[:-4] for n in names if n.endswith(".wal")]


def texinfo(name: str) -> bytes:
    raw = name.encode()[:32]
    return b"\0" * 40 + raw + b"\0" * (32 - len(raw)) + b"\0" * 4


def entities(index: int, rng: random.Random) -> bytes:
    lines = ['{', '"classname" "worldspawn"',
             '"sky" "%s"' % ("unit1_" if index % 4 == 0 else "bench%d/night_" % (index % 50)), '}']
    n = 0
    size = sum(len(l) + 1 for l in lines)
    while size < ENTITIES_SIZE - 200:
        n += 1
        more = ['{', '"classname" "light"', '"origin" "%d %d %d"' % (rng.randrange(-4096, 4096),
                rng.randrange(-4096, 4096), rng.randrange(-512, 512)), '"light" "300"', '}']
        if n % 40 == 0:
            sound = "bench%d/amb%d" % (index % 50, rng.randrange(30))
            more += ['{', '"classname" "target_speaker"', '"noise" "%s%s"' % (sound, ".wav" if n % 80 else ""), '}']
        lines += more
        size += sum(len(l) + 1 for l in more)
    text = ("\n".join(lines) + "\n").encode()
    return text + b" " * (ENTITIES_SIZE - len(text))


def write_map(path: Path, index: int, pool, rng: random.Random):
    chosen = rng.sample(pool, 150)
    records = b"".join(texinfo(chosen[i % len(chosen)]) for i in range(2000))
    ents = entities(index, rng)
    lumps = [(0, 0)] * 19
    lumps[5] = (HEADER_SIZE, len(records))
    lumps[0] = (HEADER_SIZE + len(records), len(ents))
    header = b"IBSP" + struct.pack("<i", 38) + b"".join(struct.pack("<ii", o, l) for o, l in lumps)
    path.write_bytes(header + records + ents)


def main():
    out, data_dir, count = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(1)
    stock = stock_textures(data_dir)
    pool = rng.sample(stock, 500) + ["bench%d/Wall_%04d" % (i % 50, i) for i in range(3000)]
    names = []
    for i in range(count):
        name = "bench%04d.bsp" % i
        write_map(out / name, i, pool, rng)
        names.append(name)
    (out / "maps.dml").write_bytes(b"".join(n.encode() + b"\r\n" for n in names))


if __name__ == "__main__":
    main()
