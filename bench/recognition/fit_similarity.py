#!/usr/bin/env python3
"""Fits the engine's similarity (a logistic model of the candidate's evidence) on the dev split.

    fit_similarity.py OUT/terms-dev.csv [MORE.csv ...]

The terms file lists each whole photo's first five candidates with their evidence; a candidate is
a positive when it is the photographed pattern. Candidates of photos of no catalogue pattern are
weighed up, so that a stranger rarely crosses the match line. Prints the coefficients in the
order of FEATURES, and how the fit ranks the file's own candidates. Plain Python: no packages.
"""
import csv
import math
import sys

FEATURES = ["texture", "surface", "embedding", "patches", "log1p(votes)", "geometry", "colour"]
NEGATIVE_WEIGHT = 4.0


def features(row):
    inliers = float(row["inliers"])
    return [
        float(row["texture"]),
        float(row["surface"]),
        float(row["embedding"]),
        float(row["patches"]),
        math.log1p(float(row["votes"])),
        math.log1p(max(0.0, inliers - 7)),
        min(float(row["colour"]), 12.0),
    ]


def fit(samples, steps=4000, rate=0.5, ridge=1e-3):
    n = len(samples[0][0])
    # Standardised for the descent, mapped back at the end.
    mean = [sum(x[i] for x, _, _ in samples) / len(samples) for i in range(n)]
    sd = [max(1e-6, math.sqrt(sum((x[i] - mean[i]) ** 2 for x, _, _ in samples) / len(samples)))
          for i in range(n)]
    z = [([(x[i] - mean[i]) / sd[i] for i in range(n)], y, w) for x, y, w in samples]
    weights, bias = [0.0] * n, 0.0
    total = sum(w for _, _, w in z)
    for _ in range(steps):
        grad, gbias = [0.0] * n, 0.0
        for x, y, w in z:
            p = 1 / (1 + math.exp(-(bias + sum(a * b for a, b in zip(weights, x)))))
            for i in range(n):
                grad[i] += w * (p - y) * x[i]
            gbias += w * (p - y)
        for i in range(n):
            weights[i] -= rate * (grad[i] / total + ridge * weights[i])
        bias -= rate * gbias / total
    coef = [weights[i] / sd[i] for i in range(n)]
    return bias - sum(coef[i] * mean[i] for i in range(n)), coef


def main():
    rows = [r for path in sys.argv[1:] for r in csv.DictReader(open(path))]
    samples = [(features(r), 1.0 if r["right"] == "1" else 0.0,
                NEGATIVE_WEIGHT if r["kind"] == "neg" else 1.0) for r in rows]
    bias, coef = fit(samples)
    print("bias %.3f" % bias)
    for name, c in zip(FEATURES, coef):
        print("%-14s %.3f" % (name, c))
    # How the fit ranks each photo's listed candidates, and where negatives' first ones land.
    queries, current = [], None
    for r, (x, y, _) in zip(rows, samples):
        if r["rank"] == "0":
            current = []
            queries.append((r["kind"], current))
        current.append((100 / (1 + math.exp(-(bias + sum(a * b for a, b in zip(coef, x))))), y))
    first = sum(1 for kind, c in queries if kind == "pos" and max(c)[1] == 1)
    positives = sum(1 for kind, _ in queries if kind == "pos")
    print("right first among the listed: %d of %d" % (first, positives))
    negatives = sorted(max(s for s, _ in c) for kind, c in queries if kind == "neg")
    print("negatives' best similarity: median %.1f, 90th %.1f, max %.1f" % (
        negatives[len(negatives) // 2], negatives[int(len(negatives) * 0.9)], negatives[-1]))


if __name__ == "__main__":
    main()
