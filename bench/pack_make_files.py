#!/usr/bin/env python3
"""Writes a package of about 100 MB below INSTALL/baseq2 for bench/pack.sh: .wal textures, TGA sky
faces, WAV sounds and some PNG pictures, with the structure real ones have (smooth areas, noise,
patterns) so that they compress like real files. Prints the game-relative path of every file,
one a line, for an include list. Same seed, same files."""
import math
from array import array
import random
import struct
import sys
import zlib
from pathlib import Path

rng = random.Random(20261220)
def noise_table(levels: int, quiet: int) -> bytes:
    """A random byte becomes 0 for `quiet` of every 8 values, else 0..levels-1."""
    return bytes(0 if v % 8 < quiet else v % levels for v in range(256))


def noisy(base: bytes, levels: int, quiet: int = 0) -> bytes:
    """base plus noise below `levels` per byte, done as one big-integer sum (no carries while base bytes stay
    below 248; in 16-bit samples a carry just moves a sample by one step)."""
    noise = rng.randbytes(len(base)).translate(noise_table(levels, quiet))
    total = int.from_bytes(base, "little") + int.from_bytes(noise, "little")
    return (total & ((1 << (8 * len(base))) - 1)).to_bytes(len(base), "little")


def field(width: int, height: int, channels: int, scale: int) -> bytes:
    """A smooth picture: one row of gradients, shifted per row through a lookup table."""
    phase = [rng.random() * 6.3 for _ in range(channels)]
    row = bytes(
        int(110 + 100 * math.sin(x / (scale * (1 + c * 0.37)) + phase[c]))
        for x in range(width)
        for c in range(channels)
    )
    tables = [bytes(min(247, (v + k) % 248) for v in range(256)) for k in range(0, 248, 2)]
    return b"".join(row.translate(tables[(y // 3) % len(tables)]) for y in range(height))


def wal(name: str, size: int) -> bytes:
    header = bytearray(100)
    header[0 : len(name)] = name.encode()[:32]
    struct.pack_into("<II", header, 32, size, size)
    mips, offset = [], 100
    for level in range(4):
        side = size >> level
        mips.append(noisy(field(side, side, 1, 4 + level), 3, 4))
        struct.pack_into("<I", header, 40 + 4 * level, offset)
        offset += side * side
    return bytes(header) + b"".join(mips)


def tga(side: int) -> bytes:
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, side, side, 24, 0)
    return header + noisy(field(side, side, 3, 40), 2, 7)


def wav(seconds: float, rate: int = 22050) -> bytes:
    """16-bit mono: three tones from one-period tables, plus a little noise."""
    count = int(seconds * rate)
    tables = []
    for _ in range(3):
        period = int(rate / rng.uniform(80, 900))
        amplitude = rng.uniform(2000, 9000)
        tables.append([int(amplitude * math.sin(2 * math.pi * k / period)) for k in range(period)])
    t1, t2, t3 = tables
    p1, p2, p3 = (len(t) for t in tables)
    data = noisy(array("h", [t1[i % p1] + t2[i % p2] + t3[i % p3] for i in range(count)]).tobytes(), 4)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)


def png(side: int) -> bytes:
    pixels = noisy(field(side, side, 3, 9), 8)
    raw = b"".join(b"\0" + pixels[y * side * 3 : (y + 1) * side * 3] for y in range(side))

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main() -> None:
    base = Path(sys.argv[1]) / "baseq2"
    files = {}
    for s in range(6):
        for t in range(40):
            files[f"textures/bench{s}/wall{t:02d}.wal"] = lambda s=s, t=t: wal(f"bench{s}/wall{t:02d}", rng.choice((64, 128, 256)))
    for k in range(14):
        for face in ("rt", "bk", "lf", "ft", "up", "dn"):
            files[f"env/benchsky{k}{face}.tga"] = lambda k=k: tga(512 if k < 13 else 256)
    for k in range(100):
        files[f"sound/bench/s{k:02d}.wav"] = lambda: wav(rng.uniform(0.5, 9.5))
    for k in range(30):
        files[f"pics/bench{k:02d}.png"] = lambda: png(rng.choice((128, 256)))
    for relative, make in files.items():
        path = base / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(make())
        print("/baseq2/" + relative)


if __name__ == "__main__":
    main()
