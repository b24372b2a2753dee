#!/usr/bin/env python3
"""How soon `tolvex-cli scan` ends after SIGTERM inside one large map, for bench/stop_scan.sh.

Writes map sources of about 120 MB and 480 MB (brushes and speakers; the larger one only the
extended search reads) and a compiled map with an entities lump of about 250 MB into OUT_DIR,
then scans each with the extended search off and on, sends SIGTERM after several delays and
prints how long the program took to end after it, its exit status and whether it printed
anything.
Usage: stop_scan.py TOLVEX_CLI OUT_DIR DATA_DIR"""
import os
import random
import signal
import struct
import subprocess
import sys
import time
from pathlib import Path

MB = 1 << 20


def map_source(path: Path, size: int, rng: random.Random):
    with path.open("w") as out:
        out.write('{\n"classname" "worldspawn"\n"sky" "unit1_"\n')
        written, brushes = 0, 0
        while written < size:
            brush = "{\n" + "".join(
                "( %d 0 0 ) ( 0 %d 0 ) ( 0 0 %d ) e1u1/wall%d 0 0 0 1 1\n"
                % (i, i, i, rng.randrange(500)) for i in range(6)) + "}\n"
            out.write(brush)
            written += len(brush)
            brushes += 1
            if brushes % 50 == 0:
                speaker = ('}\n{\n"classname" "target_speaker"\n"noise" "world/amb%d.wav"\n'
                           % rng.randrange(300))
                out.write(speaker)
                written += len(speaker)
        out.write("}\n")


def compiled_map(path: Path, size: int, rng: random.Random):
    parts = ['{\n"classname" "worldspawn"\n"sky" "unit1_"\n}\n']
    written = 0
    while written < size:
        entity = ('{\n"classname" "target_speaker"\n"noise" "world/amb%d.wav"\n'
                  '"origin" "%d %d %d"\n}\n' % (rng.randrange(3000), rng.randrange(4096),
                                               rng.randrange(4096), rng.randrange(512)))
        parts.append(entity)
        written += len(entity)
    text = "".join(parts).encode() + b"\0"
    texinfo = b"\0" * 40 + b"e1u1/floor1_1".ljust(32, b"\0") + b"\0" * 4
    lumps = [(0, 0)] * 19
    lumps[5] = (160, len(texinfo))
    lumps[0] = (160 + len(texinfo), len(text))
    header = b"IBSP" + struct.pack("<i", 38) + b"".join(struct.pack("<ii", *l) for l in lumps)
    path.write_bytes(header + texinfo + text)


def main():
    cli, out, data = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    maps = out / "baseq2" / "maps"
    maps.mkdir(parents=True, exist_ok=True)
    rng = random.Random(2)
    map_source(maps / "big.map", 120 * MB, rng)
    map_source(maps / "huge.map", 480 * MB, rng)
    compiled_map(maps / "huge.bsp", 250 * MB, rng)
    for name in ("big.map", "huge.map", "huge.bsp"):
        for options in ([], ["--extended"]) if name != "huge.map" else (["--extended"],):
            for delay in (0.3, 1.0, 2.0):
                started = time.perf_counter()
                run = subprocess.Popen([cli, "scan", "--install", str(out), "--maps", str(maps),
                                        "--stock", data, *options, name],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                signalled = time.perf_counter()
                run.send_signal(signal.SIGTERM)
                printed, _ = run.communicate()
                ended = time.perf_counter()
                print(f"{name} {' '.join(options) or 'standard':10} SIGTERM at "
                      f"{signalled - started:.1f} s: ended {ended - signalled:.3f} s later, "
                      f"exit {run.returncode}, {len(printed)} bytes printed")


if __name__ == "__main__":
    main()
