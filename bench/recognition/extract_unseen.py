#!/usr/bin/env python3
"""Copies surface photographs out of a third Debian package, for the `unseen` evaluation split.

Source (free licences, see the package's copyright file):
  ufoai-textures  /usr/share/games/ufoai/base/0textures.pk3   (GPL-2+, CC-BY-3.0, CC-BY-SA-3.0,
                  public domain; photographs of walls, floors, bricks, concrete, wood, metal,
                  carpets, fabrics, stone, ground)

None of the engine's tuning has seen these pictures: they come from another source than the
dev and report splits' textures (extract_textures.py). Writes at most LIMIT files as
OUT/ufo-<folder>-<name>.{png,jpg}, the bytes as the package has them. Which go into the
catalogue is decided by the evaluation tool, from a hash of the name. Uses ImageMagick's
`convert` to measure pictures.
"""
import os
import re
import subprocess
import sys
import zipfile

PK3 = "/usr/share/games/ufoai/base/0textures.pk3"
FOLDERS = ("tex_buildings", "tex_buildings_snow", "tex_furniture", "tex_material", "tex_mattn",
           "tex_misc", "tex_nature")
# A file's name says what it shows; only these words name a surface photographed flat. Doors,
# windows, signs, crates and the like are objects, and their names start otherwise.
SURFACES = {"bark", "brick", "carpet", "cementwall", "conc", "concrete", "desert", "dirt", "floor",
            "grass", "hay", "ice", "jute", "laminate", "metal", "metall", "pjrock", "rock",
            "rockyground", "roof", "rust", "sand", "snow", "soil", "stone", "straw", "street",
            "streetbricks", "textil", "tile", "tree", "wall", "wallpaper", "wood", "woodceiling"}
# Normal and specular maps are not photographs; paths, ducts, covers and the like are drawn
# over one, or are objects.
SKIP = {"nm", "sm", "way", "window", "tab", "duct", "cover", "chopped", "btmmtl", "ind", "grates"}
# Looked at one by one: windows, doors and facades, or lines, cracks, tracks and stains drawn
# over the photograph.
NOT_SURFACES = {
    "buildings/concrete012", "buildings/concrete018", "buildings/concrete021",
    "buildings/concrete023", "buildings/floor031", "buildings/roof004", "buildings/wall002",
    "buildings/wall007", "buildings/wall007_2", "buildings/wall030", "buildings/wall031",
    "buildings/wall033", "buildings/wall035", "buildings/wall037", "buildings/wall038",
    "buildings/wall039", "buildings/wall040", "buildings/wall_se08", "buildings/wallpaper003",
    "buildings/wallpaper007", "buildings/wallpaper014", "furniture/textil004",
    "furniture/textil005", "furniture/textil006", "mattn/concrete004", "mattn/floor010",
    "mattn/floor024", "mattn/street001", "mattn/street002", "mattn/wall001", "mattn/wall007",
    "mattn/wall007_2", "mattn/wall007_3", "mattn/wall007_4", "mattn/wall008", "mattn/wall009",
    "mattn/wall010", "mattn/wall014", "mattn/wall022", "mattn/wall023", "mattn/wall024",
    "mattn/wall025", "mattn/wall026", "mattn/wall027", "mattn/wall028", "mattn/wall029",
    "mattn/wall047", "mattn/wall051", "mattn/wall052", "mattn/wall056", "mattn/wall057",
    "mattn/wall062", "mattn/wall063", "mattn/wall064", "mattn/wall065", "mattn/wall071",
    "mattn/wall072", "mattn/wall076", "mattn/wall080", "nature/dirt_se04", "nature/dirt_se05",
    "nature/dirt_se10", "nature/dirt_se11", "nature/dirt_se12", "nature/dirt_se13",
    "nature/grass_mowed_dry_a_k1", "nature/pjrock16", "nature/pjrock6"}
LIMIT = 320
MIN_SIDE = 128
MAX_ASPECT = 2.5  # longer strips are trims and borders, not sheets
MIN_DEVIATION = 0.03  # of full scale: flat colour swatches
NEAR_COPY = 6.0  # mean difference per value of two 8x8 thumbnails, out of 255


def measure(data):
    """Width, height, deviation, whether opaque, and an 8x8 RGB thumbnail."""
    out = subprocess.run(
        ["convert", "-", "-print", "%w %h %[fx:standard_deviation] %[opaque]\n", "-alpha", "off",
         "-resize", "8x8!", "-depth", "8", "rgb:-"],
        input=data, capture_output=True, check=True).stdout
    line, thumb = out.split(b"\n", 1)
    width, height, deviation, opaque = line.split()
    return int(width), int(height), float(deviation), opaque == b"true", thumb[:192]


def main(out):
    os.makedirs(out, exist_ok=True)
    chosen = []
    thumbs = []
    with zipfile.ZipFile(PK3) as pk3:
        for name in sorted(pk3.namelist()):
            parts = name.lower().split("/")
            if len(parts) != 3 or parts[1] not in FOLDERS:
                continue
            folder, (stem, ext) = parts[1][4:], os.path.splitext(parts[2])
            word = re.match(r"[a-z]*", stem).group()
            if ext not in (".png", ".jpg") or word not in SURFACES:
                continue
            if SKIP & set(re.split(r"[^a-z]+", stem)) or folder + "/" + stem in NOT_SURFACES:
                continue
            data = pk3.read(name)
            width, height, deviation, opaque, thumb = measure(data)
            side = min(width, height)
            if side < MIN_SIDE or max(width, height) > MAX_ASPECT * side:
                continue
            if not opaque or deviation < MIN_DEVIATION:
                continue
            if any(sum(abs(a - b) for a, b in zip(thumb, t)) / len(t) < NEAR_COPY
                   for t in thumbs):
                continue
            thumbs.append(thumb)
            chosen.append((folder.replace("_", "-") + "-" + stem.replace("_", "-"), ext, data))
    # An even spread over the folders when there are more than the limit.
    step = max(1.0, len(chosen) / LIMIT)
    kept = [chosen[int(i * step)] for i in range(min(LIMIT, len(chosen)))]
    for stem, ext, data in kept:
        with open(os.path.join(out, "ufo-" + stem + ext), "wb") as f:
            f.write(data)
    print(f"{len(kept)} surface photographs in {out} (of {len(chosen)} found)")


if __name__ == "__main__":
    main(sys.argv[1])
