#!/usr/bin/env python3
"""Renders the training set: per picture its clean view and VIEWS photo views.

  views.py OUT.npy VIEWS PICTURE_DIR...

Writes an array of shape (pictures, 1 + VIEWS, SIDE, SIDE, 3), BGR, and OUT.npy.names with
the pictures in order. Every picture's views come from a seed of its own, so the set is the same
on every run.
"""
import glob
import os
import sys
from multiprocessing import Pool

import cv2
import numpy as np

from photos import SIDE, clean_view, photo_view

CHUNK = 50
PICTURES = []  # set before the pool forks, so the workers share them


def load(path):
    image = cv2.imread(path)
    s = 512 / max(image.shape[:2])
    return cv2.resize(image, None, fx=s, fy=s, interpolation=cv2.INTER_AREA) if s < 1 else image


def render(args):
    cv2.setNumThreads(1)
    first, last, views = args
    out = np.zeros((last - first, views + 1, SIDE, SIDE, 3), np.uint8)
    for i in range(first, last):
        rng = np.random.default_rng(i * 7919 + 1)
        out[i - first, 0] = clean_view(PICTURES[i])
        for v in range(views):
            out[i - first, v + 1] = photo_view(PICTURES[i], PICTURES, rng)
    return out


def main(out, views, folders):
    files = [f for folder in folders for f in sorted(glob.glob(os.path.join(folder, "*.png")))]
    PICTURES.extend(load(f) for f in files)
    chunks = [(a, min(a + CHUNK, len(files)), views) for a in range(0, len(files), CHUNK)]
    with Pool(os.cpu_count()) as pool:
        data = np.concatenate(pool.map(render, chunks))
    np.save(out, data)
    with open(out + ".names", "w") as f:
        f.write("\n".join(files) + "\n")
    print(f"{data.shape[0]} pictures, {views} photo views each, in {out}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3:])
