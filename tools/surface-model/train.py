#!/usr/bin/env python3
"""Trains the surface network on the views that views.py rendered.

  train.py VIEWS.npy STATE.pt [EVALUATION_EXPORT_DIR]

Each step takes 128 pictures, with their clean view and two photo views. The loss pulls every
photo view towards its own picture's clean view and other view, away from the other pictures'
in the step (contrastive, temperature 0.05). With an
evaluation export (TALVERO_EVAL_EXPORT of bench/recognition/eval.cpp, the dev split), the
network's own top-1 and top-5 over its catalogue are printed as it learns: never the report split.
"""
import os
import sys
import time

import cv2
import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

from photos import SIDE

STEPS = 1500
BATCH = 128
TAU = 0.05


def conv(i, o, stride=1):
    return nn.Sequential(nn.Conv2d(i, o, 3, stride, 1, bias=False), nn.BatchNorm2d(o),
                         nn.ReLU(inplace=True))


class Block(nn.Module):
    def __init__(self, i, o, stride):
        super().__init__()
        self.a = conv(i, o, stride)
        self.b = nn.Sequential(nn.Conv2d(o, o, 3, 1, 1, bias=False), nn.BatchNorm2d(o))
        self.skip = nn.Sequential(nn.Conv2d(i, o, 1, stride, bias=False), nn.BatchNorm2d(o))

    def forward(self, x):
        return F.relu(self.b(self.a(x)) + self.skip(x))


class SurfaceNet(nn.Module):
    """A small residual network; its two last stages are averaged over the whole region, so a
    region of any aspect gives one vector of texture and colour."""

    def __init__(self, width=32, dims=128):
        super().__init__()
        w = width
        self.stem = conv(3, w, 2)
        self.s1 = Block(w, w, 1)
        self.s2 = Block(w, 2 * w, 2)
        self.s3 = Block(2 * w, 4 * w, 2)
        self.s4 = Block(4 * w, 8 * w, 2)
        self.fc = nn.Linear(12 * w, dims)

    def raw(self, x):
        a = self.s3(self.s2(self.s1(self.stem(x))))
        b = self.s4(a)
        pooled = torch.cat([F.adaptive_avg_pool2d(a, 1), F.adaptive_avg_pool2d(b, 1)], 1)
        return self.fc(torch.flatten(pooled, 1))

    def forward(self, x):
        return F.normalize(self.raw(x), dim=1)


def to_tensor(batch):
    """N x H x W x 3 BGR bytes, as the engine feeds them: 0..1 less one half."""
    return torch.from_numpy(np.ascontiguousarray(batch)).permute(0, 3, 1, 2).float() / 255 - 0.5


def load_evaluation(root):
    rows = [line.rstrip("\n").split("\t") for line in open(os.path.join(root, "manifest.tsv"))]
    pictures = [(r[1], os.path.join(root, r[3])) for r in rows if r[0] == "picture"]
    photos = [(os.path.join(root, r[2]), r[3]) for r in rows
              if r[0] == "whole" and r[1] == "normal" and len(r) > 3]
    square = lambda image: cv2.resize(image, (SIDE, SIDE), interpolation=cv2.INTER_AREA)
    catalogue = np.stack([square(cv2.imread(p)) for _, p in pictures])
    queries = []
    for path, _ in photos:
        image = cv2.imread(path)
        h, w = image.shape[:2]
        # The photo and two centred crops, as the engine's regions would take them.
        crops = [image[h * k // 12: h - h * k // 12, w * k // 12: w - w * k // 12] for k in (0, 2, 3)]
        queries.append(np.stack([square(c) for c in crops]))
    return [k for k, _ in pictures], catalogue, np.stack(queries), [t for _, t in photos]


@torch.no_grad()
def embed(net, images, batch=256):
    net.eval()
    out = torch.cat([net(to_tensor(images[i:i + batch])) for i in range(0, len(images), batch)])
    net.train()
    return out


def evaluate(net, evaluation):
    keys, catalogue, queries, truth = evaluation
    c = embed(net, catalogue)
    q = embed(net, queries.reshape(-1, SIDE, SIDE, 3)).reshape(len(queries), 3, -1)
    best = torch.einsum("qvd,cd->qvc", q, c).max(1).values.argsort(1, descending=True)[:, :5]
    ranked = [[keys[j] for j in row.tolist()] for row in best]
    top1 = sum(r[0] == t for r, t in zip(ranked, truth)) / len(truth)
    top5 = sum(t in r for r, t in zip(ranked, truth)) / len(truth)
    return top1, top5


def main(views_path, state_path, evaluation_dir=None):
    torch.manual_seed(0)
    torch.set_num_threads(len(os.sched_getaffinity(0)))  # the CPUs it may use
    data = np.load(views_path)
    n, views = data.shape[0], data.shape[1] - 1
    evaluation = load_evaluation(evaluation_dir) if evaluation_dir else None
    net = SurfaceNet()
    opt = torch.optim.AdamW(net.parameters(), lr=2e-3, weight_decay=1e-4)
    schedule = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=2e-3, total_steps=STEPS,
                                                   pct_start=0.05)
    rng = np.random.default_rng(0)
    started = time.time()
    for step in range(STEPS):
        idx = rng.choice(n, BATCH, replace=False)
        pick = rng.integers(1, views + 1, (BATCH, 2))
        # The catalogue side turns too, so turning is not learnt from the photos alone.
        clean = np.rot90(data[idx, 0], rng.integers(4), axes=(1, 2))
        e = net(to_tensor(np.concatenate([clean, data[idx, pick[:, 0]], data[idx, pick[:, 1]]])))
        c, a, b = e[:BATCH], e[BATCH:2 * BATCH], e[2 * BATCH:]
        target = torch.arange(BATCH)
        loss = F.cross_entropy(a @ b.t() / TAU, target)
        for photo in (a, b):
            logits = photo @ c.t() / TAU
            loss = loss + F.cross_entropy(logits, target) + F.cross_entropy(logits.t(), target)
        opt.zero_grad()
        loss.backward()
        opt.step()
        schedule.step()
        if step % 250 == 0 or step == STEPS - 1:
            line = f"step {step} loss {loss.item():.3f} {time.time() - started:.0f} s"
            if evaluation:
                line += " dev top-1 %.3f top-5 %.3f" % evaluate(net, evaluation)
            print(line, flush=True)
            torch.save(net.state_dict(), state_path)


if __name__ == "__main__":
    main(*sys.argv[1:])
