"""Phone-photo views of flat surface pictures, for training the surface network.

Written apart from the evaluation's renderer (bench/recognition/render.cpp), with wider ranges,
so that the evaluation's photos stay unlike anything the network was trained on.
"""
import math

import cv2
import numpy as np

SIDE = 112  # the network's input, as the engine feeds it


def clean_view(picture, side=SIDE):
    """A catalogue picture as the engine indexes it: squeezed to the network's input."""
    return cv2.resize(picture, (side, side), interpolation=cv2.INTER_AREA)


def sheet_corners(w, h, centre, turn, tilt, axis, focal):
    """Where a w x h sheet's corners land: turned in its plane, tilted about an axis in it, seen
    through a pinhole."""
    t, a, k = math.radians(turn), math.radians(axis), math.radians(tilt)
    ax = np.array([math.cos(a), math.sin(a), 0.0])
    out = []
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        p = np.array([sx * w / 2, sy * h / 2, 0.0])
        p = np.array([p[0] * math.cos(t) - p[1] * math.sin(t),
                      p[0] * math.sin(t) + p[1] * math.cos(t), 0.0])
        r = p * math.cos(k) + np.cross(ax, p) * math.sin(k) + ax * ax.dot(p) * (1 - math.cos(k))
        z = focal + r[2]
        out.append((centre[0] + focal * r[0] / z, centre[1] + focal * r[1] / z))
    return np.float32(out)


def background(rng, walls, size):
    """Another surface tiled as a wall, with coloured things in front of it."""
    wall = walls[rng.integers(len(walls))]
    s = rng.uniform(0.3, 1.5) * size / max(wall.shape[:2])
    tile = cv2.resize(wall, None, fx=s, fy=s,
                      interpolation=cv2.INTER_AREA if s < 1 else cv2.INTER_LINEAR)
    reps = (size // tile.shape[0] + 1, size // tile.shape[1] + 1, 1)
    out = np.tile(tile, reps)[:size, :size].copy()
    for _ in range(rng.integers(0, 8)):
        colour = tuple(int(c) for c in rng.integers(10, 245, 3))
        c = (int(rng.uniform(0, size)), int(rng.uniform(0, size)))
        a, b = int(rng.uniform(0.05, 0.3) * size), int(rng.uniform(0.05, 0.3) * size)
        if rng.random() < 0.4:
            cv2.ellipse(out, c, (a, b), rng.uniform(0, 180), 0, 360, colour, -1, cv2.LINE_AA)
        else:
            cv2.rectangle(out, (c[0] - a, c[1] - b), (c[0] + a, c[1] + b), colour, -1)
    return out


def photo_view(picture, walls, rng, side=SIDE):
    """The picture as a region of a phone photo shows it: at an angle, anywhere from a close-up
    to a sheet filling a third of the region, under uneven light and a colour cast."""
    size = side * 2
    h, w = picture.shape[:2]
    focal = 1.1 * size
    if rng.random() < 0.4:
        # Close-up: the region shows part of the sheet, magnified.
        scale = rng.uniform(1.1, 3.0) * size * 1.45 / min(w, h)
        centre = (size / 2 + rng.uniform(-0.2, 0.2) * size, size / 2 + rng.uniform(-0.2, 0.2) * size)
        corners = sheet_corners(w * scale, h * scale, centre, rng.uniform(0, 360),
                                rng.uniform(0, 25), rng.uniform(0, 180), focal)
    else:
        scale = math.sqrt(rng.uniform(0.3, 1.0) * size * size / (w * h))
        half = max(w, h) * scale / 2
        lo, hi = min(half, size / 2), max(size - half, size / 2)
        corners = sheet_corners(w * scale, h * scale, (rng.uniform(lo, hi), rng.uniform(lo, hi)),
                                rng.uniform(0, 360), rng.uniform(0, 50), rng.uniform(0, 180), focal)
    src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    hom = cv2.getPerspectiveTransform(src, corners)
    img = background(rng, walls, size)
    warped = cv2.warpPerspective(picture, hom, (size, size), flags=cv2.INTER_AREA)
    mask = cv2.warpPerspective(np.full((h, w), 255, np.uint8), hom, (size, size))
    img[mask > 127] = warped[mask > 127]
    lin = (img.astype(np.float32) / 255.0) ** 2.2
    # Light: exposure, a gradient across the frame, vignetting.
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float32) / size - 0.5
    d = rng.uniform(0, 2 * math.pi)
    gradient = 1 + rng.uniform(0, 0.8) * (xx * math.cos(d) + yy * math.sin(d))
    vignette = 1 - rng.uniform(0, 0.5) * (xx * xx + yy * yy) * 2
    light = math.exp(rng.uniform(-0.8, 0.8)) * gradient * vignette
    # White balance: mostly warm or cold, some green or magenta, in linear light.
    warm, tint = rng.normal(0, 0.3), rng.normal(0, 0.1)
    gain = np.exp(np.float32([-warm, tint, warm]))  # B, G, R
    lin = lin * light[..., None] * gain
    if rng.random() < 0.35:
        gx, gy = rng.uniform(0, size, 2)
        r = rng.uniform(0.05, 0.3) * size
        glare = rng.uniform(0.2, 1.0) * np.exp(
            -((xx * size + size / 2 - gx) ** 2 + (yy * size + size / 2 - gy) ** 2) / (2 * r * r))
        lin = lin + glare[..., None]
    out = (np.clip(lin, 0, 1) ** (1 / 2.2)) ** rng.uniform(0.85, 1.15)
    if rng.random() < 0.5:
        out = cv2.GaussianBlur(out, (0, 0), rng.uniform(0.4, 2.5))
    out = out + rng.normal(0, rng.uniform(0.002, 0.035), out.shape).astype(np.float32)
    out = cv2.resize(np.clip(out * 255, 0, 255).astype(np.uint8), (side, side),
                     interpolation=cv2.INTER_AREA)
    if rng.random() < 0.8:
        _, jpeg = cv2.imencode(".jpg", out, [cv2.IMWRITE_JPEG_QUALITY, int(rng.uniform(45, 95))])
        out = cv2.imdecode(jpeg, cv2.IMREAD_COLOR)
    return out
