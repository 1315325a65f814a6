#!/usr/bin/env python3
"""Copies the training photographs of the surface network out of two Debian packages.

  extract.py OUT EVALUATION_TEXTURES

Sources, both free licences:
  ufoai-textures   base/0textures.pk3   (GPL-2+ and CC-BY-3.0; UFO: Alien Invasion's surfaces)
  nexuiz-textures  data/textures.pk3    (GPL-2+; Nexuiz's surfaces)

None of the visual search evaluation's photographs (EVALUATION_TEXTURES, written by
bench/recognition/extract_textures.py) may be trained on: Nexuiz's folders that OpenArena also
has are left out, and so is every picture that looks like one of the evaluation's.
"""
import io
import os
import sys
import zipfile

import cv2
import numpy as np
from PIL import Image

SOURCES = (("/usr/share/games/ufoai/base/0textures.pk3", "ufo"),
           ("/usr/share/games/nexuiz/data/textures.pk3", "nex"))
# Effects, skies, lights, signs and the maps that shade a texture rather than show it.
SKIP = ("sfx", "sky", "skies", "light", "liquid", "flare", "nebula", "common", "ctf", "portal",
        "fog", "lava", "slime", "water", "glow", "blink", "beam", "logo", "decal", "sign", "font",
        "_nm", "_sm", "_gm", "_norm", "_bump", "_gloss", "_luma", "_pants", "_shirt", "tex_pics",
        "tex_lights", "tex_anim")
# Folders of Nexuiz whose textures OpenArena took over.
SHARED = ("evil", "e7", "e8", "cmp1")


def fingerprint(image):
    return cv2.resize(image, (8, 8), interpolation=cv2.INTER_AREA).astype(np.float32).reshape(-1)


def main(out, evaluation):
    os.makedirs(out, exist_ok=True)
    shared = set(SHARED)
    evaluation_prints = []
    for name in os.listdir(evaluation):
        if name.startswith("oa-"):
            shared.add(name[3:].split("-")[0])
        image = cv2.imread(os.path.join(evaluation, name))
        if image is not None:
            evaluation_prints.append(fingerprint(image))
    evaluation_prints = np.array(evaluation_prints)
    near = 6 * np.sqrt(8 * 8 * 3.0)
    prints, count = [], 0
    for pk3, tag in SOURCES:
        with zipfile.ZipFile(pk3) as archive:
            for name in sorted(archive.namelist()):
                low = name.lower()
                parts = low.split("/")
                if not low.endswith((".jpg", ".png", ".tga")) or any(s in low for s in SKIP):
                    continue
                if tag == "nex" and len(parts) > 2 and parts[1].startswith(tuple(shared)):
                    continue
                try:
                    image = np.array(Image.open(io.BytesIO(archive.read(name))).convert("RGB"))
                except OSError:
                    continue
                image = image[:, :, ::-1]
                # Too small, featureless, or mostly the black behind an effect.
                if min(image.shape[:2]) < 96 or image.std(axis=(0, 1)).mean() < 6:
                    continue
                if (image.max(axis=2) < 10).mean() > 0.4:
                    continue
                p = fingerprint(image)
                if prints and np.min(np.linalg.norm(np.array(prints) - p, axis=1)) < near:
                    continue
                if np.min(np.linalg.norm(evaluation_prints - p, axis=1)) < 2 * near:
                    continue
                prints.append(p)
                stem = tag + "-" + "-".join(parts[1:]).rsplit(".", 1)[0]
                cv2.imwrite(os.path.join(out, stem + ".png"), image)
                count += 1
    print(f"{count} training photographs in {out}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
