#!/usr/bin/env python3
"""Writes compiled maps for the scan benchmark, each with 2,000 texinfo records and 64 KB of
entities, in one of two shapes:

  heavy      texture names drawn (with repeats) from a pool of 3,000, about 1,500 distinct per
             map; about 800 "noise" keys per map drawn from a pool of 400 sounds
  realistic  150 distinct textures per map from a pool of 3,500; a "noise" key every 40 entities

Both pools hold stock names (from the shipped lists) and custom ones, some in other letter case.
Usage: scan_make_maps.py OUT_DIR DATA_DIR COUNT [heavy|realistic] [--install]; writes maps.dml
too. With --install, OUT_DIR becomes a game install for the extended search: the maps in
baseq2/maps, every custom texture and sound of the pools as a loose file, and a baseq2/pak0.pak
whose directory holds 3,000 names, the stock textures and sounds among them."""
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


def light(rng: random.Random):
    """A light entity somewhere in the map."""
    return ['{', '"classname" "light"', '"origin" "%d %d %d"' % (rng.randrange(-4096, 4096),
            rng.randrange(-4096, 4096), rng.randrange(-512, 512)), '"light" "300"', '}']


def fill(lines, rng: random.Random, size: int):
    """Light entities up to `size` bytes of text, then blanks to exactly ENTITIES_SIZE."""
    total = sum(len(l) + 1 for l in lines)
    while total < size - 120:
        more = light(rng)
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
        more = light(rng)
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


def wal(name: str) -> bytes:
    """A 16x16 texture with its four mip levels and no animation."""
    raw = name.encode()[:32]
    sizes = [16 * 16, 8 * 8, 4 * 4, 2 * 2]
    offsets, at = [], 100
    for size in sizes:
        offsets.append(at)
        at += size
    header = raw + b"\0" * (32 - len(raw)) + struct.pack("<II", 16, 16)
    header += b"".join(struct.pack("<I", o) for o in offsets) + b"\0" * 32 + b"\0" * 12
    return header + b"\1" * sum(sizes)


def write_pak(path: Path, names):
    """A pak whose directory holds `names`: textures as real ones, other files a few bytes long."""
    data, entries = b"", []
    for name in names:
        body = wal(name[len("textures/"):-len(".wal")]) if name.endswith(".wal") else b"stck"
        entries.append((name, 12 + len(data), len(body)))
        data += body
    directory = b"".join(n.encode()[:55].ljust(56, b"\0") + struct.pack("<ii", o, l)
                         for n, o, l in entries)
    path.write_bytes(b"PACK" + struct.pack("<ii", 12 + len(data), len(directory)) + data + directory)


def write_install(out: Path, data_dir: Path, textures, sounds):
    """Loose custom files and a pak of 3,000 names for the maps written to out/baseq2/maps."""
    base = out / "baseq2"
    stock_textures = set(n.lower() for n in stock_names(data_dir / "textures.txt", ".wal"))
    stock_sounds = set(n.lower() for n in stock_names(data_dir / "sounds.txt", ".wav"))
    for name in textures:
        if name.lower() not in stock_textures:
            path = base / "textures" / (name + ".wal")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(wal(name))
    for sound in sounds:
        stem = sound[:-4] if sound.lower().endswith(".wav") else sound
        if stem.lower() not in stock_sounds:
            path = base / "sound" / (stem + ".wav")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"RIFF\0\0\0\0WAVE")
    names = ["textures/%s.wal" % n for n in sorted(stock_textures)]
    names += ["sound/%s.wav" % n for n in sorted(stock_sounds)]
    names = names[:3000] + ["pics/bench%04d.pcx" % i for i in range(max(0, 3000 - len(names)))]
    write_pak(base / "pak0.pak", names)


def main():
    args = [a for a in sys.argv[1:] if a != "--install"]
    install = "--install" in sys.argv[1:]
    out, data_dir, count = Path(args[0]), Path(args[1]), int(args[2])
    shape = args[3] if len(args) > 3 else "realistic"
    root = out
    if install:
        out = root / "baseq2" / "maps"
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
        if install:
            write_install(root, data_dir, pool, sounds)
    else:
        pool = rng.sample(stock, 500) + ["bench%d/Wall_%04d" % (i % 50, i) for i in range(3000)]
        for i in range(count):
            chosen = rng.sample(pool, 150)
            records = b"".join(texinfo(chosen[k % len(chosen)]) for k in range(TEXINFO_RECORDS))
            name = "bench%04d.bsp" % i
            write_map(out / name, records, realistic_entities(i, rng))
            names.append(name)
        if install:
            write_install(root, data_dir, pool, [])
    (out / "maps.dml").write_bytes(b"".join(n.encode() + b"\r\n" for n in names))


if __name__ == "__main__":
    main()
