#!/usr/bin/env python3
"""Runs the sanitizer build's asset generator once, into a temporary folder, and checks its run.

The sanitizer build embeds the files another build generated, so without this its own
generator never runs.  Here it must end cleanly (a sanitizer report, an off-canvas read or a
failed check of the generator ends it with a failure), register the reference build's names
in their order, write every registered file and every size of the desktop icon, and each file
it wrote must be a whole PNG or Ogg Vorbis stream.  The files are not compared byte for byte:
clang and gcc round some float operations differently (menugeneric.png and teleport.ogg come
out different), so how many match the reference build's is only reported.

  sanitized_assetgen.py ASSETGEN REFERENCE_BUILD
REFERENCE_BUILD is the build folder whose assets/ and assets_embed/ the program embeds.
"""
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

REGISTERED = re.compile(r'^\s*\{"((?:[^"\\]|\\.)*)", qf_asset_\d+,', re.M)


def registered_names(embed):
    return REGISTERED.findall(embed.read_text())


def png_problem(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "no PNG signature"
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        if pos + 12 > len(data):
            return "a chunk is cut short"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            return "a chunk is cut short"
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            return f"the {kind!r} chunk's CRC is wrong"
        chunks.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND" or b"IDAT" not in chunks:
        return "the chunks are not IHDR ... IDAT ... IEND"
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if not width or not height or channels is None or (colour == 3) != (b"PLTE" in chunks):
        return "the header or the palette is wrong"
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as e:
        return f"the image data does not inflate: {e}"
    row = 1 + (width * channels * depth + 7) // 8
    if len(pixels) != height * row:
        return f"{len(pixels)} bytes of image data, not {height} rows of {row}"
    if any(pixels[y * row] > 4 for y in range(height)):
        return "a row has no valid filter type"
    return None


def _ogg_crc_table():
    table = []
    for byte in range(256):
        crc = byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
        table.append(crc)
    return table


OGG_CRC = _ogg_crc_table()


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ OGG_CRC[(crc >> 24) ^ byte]
    return crc


def ogg_problem(data):
    pos, sequence, packets, packet, serial, flags = 0, 0, [], b"", None, 0
    while pos < len(data):
        if data[pos:pos + 4] != b"OggS" or pos + 27 > len(data):
            return f"no page at byte {pos}"
        _, flags, _, page_serial, page_no, crc, count = struct.unpack("<BBqIIIB", data[pos + 4:pos + 27])
        lacing = data[pos + 27:pos + 27 + count]
        end = pos + 27 + count + sum(lacing)
        if end > len(data):
            return "the last page is cut short"
        page = bytearray(data[pos:end])
        page[22:26] = b"\0\0\0\0"
        if ogg_crc(page) != crc:
            return f"page {page_no}'s CRC is wrong"
        if page_no != sequence or (serial is not None and page_serial != serial):
            return f"page {page_no} is out of order"
        if (sequence == 0) != bool(flags & 2):
            return "the stream's first page is not marked as its beginning"
        serial, sequence = page_serial, sequence + 1
        body = pos + 27 + count
        for size in lacing:
            packet += data[body:body + size]
            body += size
            if size < 255:
                packets.append(packet)
                packet = b""
        pos = end
    if not flags & 4 or packet:
        return "the stream has no end"
    if len(packets) < 4 or [p[:7] for p in packets[:3]] != [b"\x01vorbis", b"\x03vorbis", b"\x05vorbis"]:
        return "no Vorbis headers followed by sound"
    channels, rate = struct.unpack("<BI", packets[0][11:16])
    if not channels or not rate:
        return "no channels or no rate"
    return None


def main():
    assetgen, reference = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory(prefix="assetgen_sanitized.") as tmp:
        out, embed = pathlib.Path(tmp) / "assets", pathlib.Path(tmp) / "assets_embed"
        started = time.monotonic()
        run = subprocess.run([str(assetgen), str(out), "--embed", str(embed / "embedded_assets.cpp"),
                              "--window-icon", str(embed / "window_icon.cpp")])
        print(f"the generator ran for {time.monotonic() - started:.1f} s under the sanitizers")
        if run.returncode != 0:
            print(f"FAIL: the generator ended with status {run.returncode}")
            return 1
        names = registered_names(embed / "embedded_assets.cpp")
        if not names or names != registered_names(reference / "assets_embed" / "embedded_assets.cpp"):
            failures.append("the embed file does not register the reference build's files in their order")
        if "kWindowIconRgba" not in (embed / "window_icon.cpp").read_text():
            failures.append("no window icon was written")
        # Every registered file and every size of the desktop icon (a file the reference build
        # left behind from an older generator is no file it registers).
        made = {p.relative_to(out).as_posix() for p in out.rglob("*") if p.is_file()}
        icons = reference / "assets" / "icons"
        wanted = {name.split("\\\\")[-1] for name in names}
        wanted |= {p.relative_to(reference / "assets").as_posix() for p in icons.glob("*.png")}
        for name in sorted(wanted - made):
            failures.append(f"{name} was not written")
        same = 0
        for name in sorted(made):
            data = (out / name).read_bytes()
            check = png_problem if name.endswith(".png") else ogg_problem if name.endswith(".ogg") else None
            problem = check(data) if check else "neither a picture nor a sound"
            if problem:
                failures.append(f"{name}: {problem}")
            if (reference / "assets" / name).is_file():
                same += (reference / "assets" / name).read_bytes() == data
        print(f"{len(made)} files written, {len(names)} of them registered; {same} byte for byte as the reference build's")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
