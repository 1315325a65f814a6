#!/usr/bin/env python3
"""Copies real surface photographs out of two Debian packages into an evaluation folder.

Sources (both free licences, see docs/benchmarks.md):
  gimp-data               /usr/share/gimp/2.0/patterns/*/*.pat   (GPL-3+; GIMP's photo patterns)
  openarena-081-textures  baseoa/pak4-textures.pk3 textures/*.jpg (GPL-2+; photo-sourced game
                          textures: concrete, metal, stone, wood, brick, tiles)

Writes OUT/<source>-<name>.{ppm,jpg}. Which file goes into the catalogue and which stays out
as a negative is decided by the evaluation tool, from a hash of the name.
"""
import os
import struct
import sys
import zipfile

GIMP = "/usr/share/gimp/2.0/patterns"
# Photographs of surfaces; Legacy holds drawn tiles, Sky and Water are not surfaces.
GIMP_FOLDERS = ["Animal", "Fabric", "Food", "Paper", "Plant", "Stone", "Wood"]
OPENARENA = "/usr/share/games/openarena/baseoa/pak4-textures.pk3"
# Effects, skies, lights and liquids are not surfaces. Effects are layers drawn over a surface,
# mostly black where they add nothing (jets, zots, sparks, fx); env/ holds the six faces of
# each sky box.
SKIP = ("sky", "skies", "light", "liquid", "flare", "nebula", "common", "ctf", "portal", "fog",
        "lava", "slime", "water", "glow", "blink", "beam", "logo", "decal", "sign", "font", "fx",
        "jet", "zot", "spark", "envmap", "teleport")


def gimp_pattern_to_ppm(data):
    header_size, version, width, height, depth = struct.unpack(">5I", data[:20])
    if data[20:24] != b"GPAT" or depth not in (1, 3, 4):
        return None
    pixels = data[header_size:header_size + width * height * depth]
    rgb = bytearray()
    for i in range(width * height):
        p = pixels[i * depth:(i + 1) * depth]
        rgb += bytes([p[0]] * 3) if depth == 1 else p[:3]
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb), width, height


def jpeg_size(data):
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            return None
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    return None


def main(out):
    os.makedirs(out, exist_ok=True)
    count = 0
    for folder in GIMP_FOLDERS:
        for name in sorted(os.listdir(os.path.join(GIMP, folder))):
            with open(os.path.join(GIMP, folder, name), "rb") as f:
                made = gimp_pattern_to_ppm(f.read())
            if made and min(made[1], made[2]) >= 96:
                stem = "gimp-" + folder.lower() + "-" + os.path.splitext(name)[0].lower()
                with open(os.path.join(out, stem + ".ppm"), "wb") as f:
                    f.write(made[0])
                count += 1
    with zipfile.ZipFile(OPENARENA) as pk3:
        for name in sorted(pk3.namelist()):
            low = name.lower()
            if not low.startswith("textures/") or not low.endswith(".jpg"):
                continue
            if any(s in low for s in SKIP):
                continue
            data = pk3.read(name)
            size = jpeg_size(data)
            if not size or min(size) < 128:
                continue
            stem = "oa-" + "-".join(low[:-4].split("/")[1:]).replace("_", "-")
            with open(os.path.join(out, stem + ".jpg"), "wb") as f:
                f.write(data)
            count += 1
    print(f"{count} surface photographs in {out}")


if __name__ == "__main__":
    main(sys.argv[1])
