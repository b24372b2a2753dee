#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Small real maps are copied from the shared fixtures (the smallest ones, and the first lines of a
large map source); pictures, paks, icons, zips and text files are made here, a few of each.
Run it again after changing it; the output is committed so that CI needs nothing else."""

import io
import os
import shutil
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SHARED = os.path.normpath(os.path.join(REPO, "..", "shared", "fixtures", "q2"))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def shared(relative):
    with open(os.path.join(SHARED, relative), "rb") as f:
        return f.read()


def wal(width, height, name=b"e1u1/floor1_3"):
    header = bytearray(100)
    header[0:len(name)] = name
    size0 = width * height
    offsets, offset = [], 100
    for level in range(4):
        offsets.append(offset)
        offset += size0 >> (2 * level)
    struct.pack_into("<II4I", header, 32, width, height, *offsets)
    pixels = bytes(i % 256 for i in range(size0))
    return bytes(header) + pixels + bytes(size0 // 4 + size0 // 16 + size0 // 64)


def animated_wal(anim_name):
    header = bytearray(wal(2, 2))
    header[56:56 + len(anim_name)] = anim_name
    return bytes(header)


def md2(skins, claimed=None):
    count = len(skins) if claimed is None else claimed
    end = 68 + 64 * len(skins)
    header = b"IDP2" + struct.pack("<16i", 8, 8, 8, 0, count, 0, 0, 0, 0, 0, 68, end, end, end, end, end)
    return header + b"".join(s.ljust(64, b"\0") for s in skins)


def sp2(frames, claimed=None):
    count = len(frames) if claimed is None else claimed
    return b"IDS2" + struct.pack("<ii", 2, count) + b"".join(
        struct.pack("<4i", 32, 32, 16, 16) + f.ljust(64, b"\0") for f in frames)


def md3(meshes, claimed=None):
    count = len(meshes) if claimed is None else claimed
    body = b""
    for skins in meshes:
        size = 108 + 68 * len(skins)
        body += (b"IDP3" + b"mesh".ljust(64, b"\0") +
                 struct.pack("<10i", 0, 1, len(skins), 3, 1, size, 108, size, size, size) +
                 b"".join(s.ljust(68, b"\0") for s in skins))
    header = (b"IDP3" + struct.pack("<i", 15) + b"model".ljust(64, b"\0") +
              struct.pack("<9i", 0, 1, 0, count, 0, 108, 108, 108, 108 + len(body)))
    return header + body


def compiled_map(entities, textures, ident=b"IBSP", models=0):
    texinfo = b"".join(bytes(40) + t.ljust(32, b"\0") + bytes(4) for t in textures)
    lumps = [(0, 0)] * 19
    lumps[0] = (160 + len(texinfo), len(entities) + 1)
    lumps[5] = (160, len(texinfo))
    if models:
        lumps[13] = (160 + len(texinfo) + len(entities) + 1, 48 * models)
    header = ident + struct.pack("<i", 38) + b"".join(struct.pack("<ii", *l) for l in lumps)
    return header + texinfo + entities + b"\0" + bytes(48 * models)


def ramp_palette():
    return b"".join(bytes((i, 255 - i, i // 2)) for i in range(256))


def pcx(width, height, rows):
    header = bytearray(128)
    header[0:4] = bytes((10, 5, 1, 8))
    struct.pack_into("<HHHH", header, 4, 0, 0, width - 1, height - 1)
    header[65] = 1
    struct.pack_into("<HH", header, 66, width + (width & 1), 1)
    return bytes(header) + rows + b"\x0c" + ramp_palette()


def pcx_rows(width, height):
    line_bytes = width + (width & 1)
    out = bytearray()
    for y in range(height):
        line = bytes((x * 7 + y) % 256 for x in range(line_bytes))
        x = 0
        while x < len(line):
            run = 1
            while x + run < len(line) and line[x + run] == line[x] and run < 63:
                run += 1
            if run > 1 or line[x] >= 0xC0:
                out += bytes((0xC0 | run, line[x]))
            else:
                out.append(line[x])
            x += run
    return bytes(out)


def tga(width, height, bits, rle, top_down):
    kind = (10 if rle else 2) if bits in (24, 32) else (11 if rle else 3)
    descriptor = (0x20 if top_down else 0) | (8 if bits == 32 else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, kind, 0, 0, 0, 0, 0, width, height, bits,
                         descriptor)
    step = bits // 8
    pixels = [bytes(((x + y) * 9 + c) % 256 for c in range(step))
              for y in range(height) for x in range(width)]
    if not rle:
        return header + b"".join(pixels)
    out = bytearray()
    i = 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and pixels[i + run] == pixels[i] and run < 128:
            run += 1
        if run > 1:
            out += bytes((0x80 | (run - 1),)) + pixels[i]
        else:
            out += bytes((0,)) + pixels[i]
        i += run
    return header + bytes(out)


def png(width, height):
    rows = b"".join(b"\x00" + b"".join(bytes((x * 30 % 256, y * 30 % 256, 128))
                                      for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = (width * 3 + 3) & ~3
    pixels = b"".join(bytes((x * 40 % 256, y * 40 % 256, 200)) for y in range(height)
                      for x in range(width))
    data = b"".join(pixels[y * width * 3:(y + 1) * width * 3].ljust(row, b"\0") for y in range(height))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def pak(entries):
    body = bytearray()
    directory = bytearray()
    offset = 12
    for name, data in entries:
        directory += name.encode().ljust(56, b"\0") + struct.pack("<II", offset + len(body), len(data))
        body += data
    return b"PACK" + struct.pack("<II", 12 + len(body), len(directory)) + bytes(body) + bytes(directory)


def icon(images):
    """images: (width, height, colour count, bit count, image bytes)"""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, colours, bits, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(i[4] for i in images)


def dib(width, height, bits):
    colours = 1 << bits if bits <= 8 else 0
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, colours, 0)
    palette = b"".join(bytes((i * 17 % 256, i * 5 % 256, i * 3 % 256, 0)) for i in range(colours))
    xor_row = ((width * bits + 31) // 32) * 4
    and_row = ((width + 31) // 32) * 4
    return header + palette + bytes(xor_row * height) + bytes(and_row * height)


def zip_archive(members, prefix=b"", comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, method in members:
            info = zipfile.ZipInfo(name)
            info.compress_type = method
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
            z.writestr(info, data)
        z.comment = comment
    data = buffer.getvalue()
    if not prefix:
        return data
    # Offsets counted from the start of the whole file, as the conversion leaves them.
    return prefix + shift_zip(data, len(prefix))


def overlapping_zip(entries=3, zeros=4096):
    """Entries that share bytes, as a zip bomb's do: each entry's data is a stored block quoting
    the next entry's local header, then the next entry's data; the last one's is deflated zeros."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = packer.compress(bytes(zeros)) + packer.flush()
    inflated = bytes(zeros)
    headers, sizes = [], []
    for i in reversed(range(entries)):
        name = b"bomb/%d.bin" % i
        if headers:
            quoted = headers[0]
            data = struct.pack("<BHH", 0, len(quoted), ~len(quoted) & 0xFFFF) + quoted + data
            inflated = quoted + inflated
        crc = zlib.crc32(inflated)
        header = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 0x5021, crc, len(data),
                             len(inflated), len(name), 0) + name
        headers.insert(0, header)
        sizes.insert(0, (name, crc, len(data), len(inflated)))
    archive = headers[0] + data
    directory, offset = b"", 0
    for header, (name, crc, packed, size) in zip(headers, sizes):
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 8, 0, 0x5021, crc,
                                 packed, size, len(name), 0, 0, 0, 0, 0, offset) + name
        offset += len(header) + 5
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, entries, entries, len(directory),
                      len(archive), 0)
    return archive + directory + end


def shift_zip(data, shift):
    data = bytearray(data)
    end = data.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack_from("<HII", data, end + 10)
    pos = start
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, pos + 28)
        (local,) = struct.unpack_from("<I", data, pos + 42)
        struct.pack_into("<I", data, pos + 42, local + shift)
        pos += 46 + name_len + extra_len + comment_len
    struct.pack_into("<I", data, end + 16, start + shift)
    return bytes(data)


def raw_deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    z = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return z.compress(data) + z.flush()


def inflate_seeds():
    # Two bytes of output limit in steps of 16 bytes, then the raw DEFLATE data.
    roomy = struct.pack("<H", 0xFFFF)
    text = b"".join(b"line %d of a map readme\r\n" % i for i in range(80))
    put("fuzz_inflate", "text_dynamic", roomy + raw_deflate(text, 9))
    put("fuzz_inflate", "runs_fixed", roomy + raw_deflate(b"a" * 1000 + b"b" * 300, 6, zlib.Z_FIXED))
    put("fuzz_inflate", "huffman_only", roomy + raw_deflate(text[:600], 6, zlib.Z_HUFFMAN_ONLY))
    put("fuzz_inflate", "stored", roomy + raw_deflate(bytes(range(256)) + text[:100], 0))
    put("fuzz_inflate", "empty", roomy + raw_deflate(b""))
    put("fuzz_inflate", "past_the_limit", struct.pack("<H", 2) + raw_deflate(text[:200], 9))


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)

    for name in ("real/q2_leaked.bsp", "real/q2_long_texture_name.bsp", "real/q2_cubes.bsp",
                 "bsp_tool/mp_lobby.bsp"):
        put("fuzz_bsp", os.path.basename(name), shared(name))
    # The extended-limits layout of today's compilers: the same lumps under the mark "QBSP", and
    # a BSPX block after the last lump.
    cubes = shared("real/q2_cubes.bsp")
    put("fuzz_bsp", "q2_cubes_qbsp.bsp", b"QBSP" + cubes[4:])
    put("fuzz_bsp", "small_qbsp_bspx.bsp",
        compiled_map(b'{\n"classname" "worldspawn"\n"sky" "dusk_"\n}\n'
                     b'{\n"classname" "target_speaker"\n"noise" "a/b.ogg"\n}\n',
                     [b"e1u1/floor", b"a/fan1"], b"QBSP", 2) +
        b"BSPX" + struct.pack("<i", 1) + b"LMSHIFT".ljust(24, b"\0") + struct.pack("<ii", 0, 0))

    for name in ("real/q2_leaked.map", "ericw-tools/q2_lavawater.map", "bsp_tool/mp_lobby.map",
                 "real/q2_door.map"):
        put("fuzz_mapsource", os.path.basename(name), shared(name))
    # A custom sky in a sub-folder, noise keys and CR LF lines: the start of a real map.
    head = shared("spirit-quake-maps-gpl/maps/spirit2dm2.map")[:6000]
    put("fuzz_mapsource", "spirit2dm2_start.map", head[:head.rfind(b"\n") + 1])

    put("fuzz_inifile", "tolvex.ini",
        b"[Path]\r\nGameInstallDir=C:\\Games\\Quake2\r\nDefaultOutputDir=C:\\Out\r\n"
        b"DefaultMapDir=C:\\Games\\Quake2\\baseq2\\maps\r\n\r\n[SFX]\r\nCaption=Install Quake 2 Map\r\n"
        b"Message=<none>\r\nMessageType=Standard\r\nCommandLine=<none>\r\nOverwriteMode=Confirm\r\n"
        b"Icon=tolvex\r\n")
    put("fuzz_inifile", "quoted.ini",
        b"; hand edited\n[sfx]\n  caption = \"  My map  \"\nmessage='Hello'\n[path]\ngameinstalldir= /games/q2 \n")
    put("fuzz_inifile", "odd.ini", b"[SFX\r\n=no key\r\n[SFX]]\rCaption\r[Path]x\nKey=a=b\n\x00[SFX]\nCaption=hidden")

    put("fuzz_listfile", "maps.dml", b"q2dm1.bsp\r\nspirit2dm2.map\r\n  padded.bsp \t\r\n\r\nlast.bsp")
    put("fuzz_listfile", "rules.dil",
        b"/baseq2/maps/<MAP>.txt\r\n/baseq2/env/<map>up.tga\n/baseq2/sound/world/x.wav\r"
        b"\\baseq2\\textures\\a\\b.wal\r\n/baseq2/../escape.txt\r\nC:\\abs\\path.txt\r\n")

    skys = open(os.path.join(REPO, "data", "skys.txt"), "rb").read()
    sounds = open(os.path.join(REPO, "data", "sounds.txt"), "rb").read()[:600]
    textures = open(os.path.join(REPO, "data", "textures.txt"), "rb").read()[:600]
    put("fuzz_stocklist", "lists.txt", (skys + sounds + textures))
    put("fuzz_stocklist", "mixed_ends.txt", b"space1\r\nunit1_\nUNIT2_\rtrailing \r\n\r\nend\x00ignored\n")

    put("fuzz_wal", "tiny.wal", wal(4, 4))
    put("fuzz_wal", "wide.wal", wal(16, 2))
    put("fuzz_pcx", "tiny.pcx", pcx(5, 3, pcx_rows(5, 3)))
    put("fuzz_pcx", "runs.pcx", pcx(16, 4, pcx_rows(16, 4)))
    put("fuzz_tga", "raw24.tga", tga(3, 2, 24, False, False))
    put("fuzz_tga", "rle32.tga", tga(4, 3, 32, True, True))
    put("fuzz_tga", "grey.tga", tga(3, 3, 8, True, False))

    entities = (b'{\n"classname" "worldspawn"\n"sky" "dusk_"\n}\n'
                b'{\n"classname" "func_group"\n"_tb_name" "sky"\n}\n'
                b'{\n"classname" "misc_model"\n"model" "models/a/tris.md2"\n"noise" "a/b"\n}\n')
    source = (b'// entity 0\r\n{\r\n"classname" "worldspawn"\r\n// brush 0\r\n{\r\n'
              b'( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) e1u1/floor 0 0 0 1 1\r\n'
              b'( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a/b [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1\r\n}\r\n}\r\n')
    put("fuzz_entities", "lump", b"\x00" + entities)
    put("fuzz_entities", "source", b"\x01" + source)
    put("fuzz_entities", "compiled_map", b"\x00" + compiled_map(entities, [b"e1u1/floor", b"a/fan1"]))
    put("fuzz_entities", "cut", b"\x01" + source[:70])
    put("fuzz_entities", "compiled_qbsp",
        b"\x00" + compiled_map(entities, [b"e1u1/floor", b"a/fan1"], b"QBSP", 3))
    put("fuzz_models", "two_skins.md2", md2([b"models/a/skin.pcx", b"models/a/skin2.pcx"]))
    put("fuzz_models", "claims_65535.md2", md2([b"models/a/skin.pcx"], 65535))
    put("fuzz_models", "two_frames.sp2", sp2([b"sprites/s1.pcx", b"sprites/s2.pcx"]))
    put("fuzz_models", "claims_33.sp2", sp2([b"sprites/s1.pcx"], 33))
    put("fuzz_models", "two_meshes.md3", md3([[b"models/a/body.tga", b""], [b"models/a/head.tga"]]))
    put("fuzz_models", "claims_33.md3", md3([[b"models/a/body.tga"]], 33))
    put("fuzz_walheader", "animated.wal", animated_wal(b"e1u1/fan2"))
    put("fuzz_walheader", "still.wal", animated_wal(b""))

    colormap = pcx(4, 2, pcx_rows(4, 2))
    put("fuzz_pak", "pak0.pak", pak([("pics/colormap.pcx", colormap), ("maps/q2dm1.bsp", b"IBSP")]))

    # The first byte picks the extension: wal, pcx, tga, png, jpg, bmp, WAL, Tga.
    put("fuzz_image", "wal", b"\x00" + wal(4, 4))
    put("fuzz_image", "pcx", b"\x01" + pcx(5, 3, pcx_rows(5, 3)))
    put("fuzz_image", "tga", b"\x02" + tga(3, 2, 24, True, False))
    put("fuzz_image", "png", b"\x03" + png(3, 2))
    put("fuzz_image", "bmp", b"\x05" + bmp(3, 2))
    put("fuzz_image", "pak_palette", b"\x06" + pak([("pics/colormap.pcx", colormap)]))

    for name in ("sfx.ico", "tolvex.ico"):
        put("fuzz_icon", name, open(os.path.join(REPO, "data", name), "rb").read())
    put("fuzz_icon", "two_images.ico", icon([(32, 32, 16, 4, dib(32, 32, 4)), (16, 16, 16, 4, dib(16, 16, 4))]))
    put("fuzz_icon", "256_colours.ico", icon([(32, 32, 0, 8, dib(32, 32, 8))]))

    members = [("baseq2/maps/q2dm1.bsp", b"IBSP" + bytes(200), zipfile.ZIP_DEFLATED),
               ("baseq2/env/", b"", zipfile.ZIP_STORED),
               ("baseq2/env/sky1up.tga", bytes(range(256)) * 4, zipfile.ZIP_STORED),
               ("File_Id.diz", b"A map.\r\n", zipfile.ZIP_DEFLATED)]
    put("fuzz_sfxzip", "plain.zip", zip_archive(members))
    put("fuzz_sfxzip", "behind_stub.zip", zip_archive(members, prefix=b"MZ" + bytes(510), comment=b"tolvex"))
    put("fuzz_sfxzip", "escaping.zip",
        zip_archive([("../up.txt", b"x", zipfile.ZIP_STORED), ("C:/win.txt", b"y", zipfile.ZIP_STORED),
                     ("/root.txt", b"z", zipfile.ZIP_DEFLATED), ("a\\..\\..\\b", b"w", zipfile.ZIP_STORED)]))
    options = bytes((1,)) + b"".join(struct.pack("<I", len(t)) + t
                                     for t in (b"Install Quake 2 Map", b"\x01Hello", b"setup.exe|><"))
    block = b"TVXSFX01" + struct.pack("<I", len(options)) + options + struct.pack("<I", zlib.crc32(options))
    put("fuzz_sfxzip", "options_block", block + zip_archive(members[:1]))
    put("fuzz_sfxzip", "overlapping.zip", overlapping_zip())

    inflate_seeds()

    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(CORPUS) for f in files)
    print(f"corpus: {total} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
