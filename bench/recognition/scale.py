#!/usr/bin/env python3
"""Visual search at catalogue scale, through the server's own commands.

  scale.py BINARY DATA_DIR COUNT

grow-catalog COUNT generated patterns, bring the index up to date (import-patterns of an empty
folder does that on the console's thread), then search 20 of the patterns' own pictures with
`staff search --mode whole`. Prints build time per pattern, peak memory of the indexing process,
the index's memory (texture vectors and keypoint codes with their ids, as held in FAISS) and
search latency p50/p95 (the engine's own elapsed time).
"""
import os
import re
import resource
import sqlite3
import subprocess
import sys
import tempfile
import time


def run(binary, data, *args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.monotonic()
    out = subprocess.run([binary, "staff", "--data-dir", data, *args], check=True,
                         capture_output=True, text=True).stdout
    return out, time.monotonic() - start, max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


def main(binary, data, count):
    _, grow_s, _ = run(binary, data, "grow-catalog", str(count))
    with tempfile.TemporaryDirectory() as empty:
        out, index_s, peak_kib = run(binary, data, "import-patterns", empty)
    indexed = int(re.search(r"(\d+) records indexed", out).group(1))
    db = sqlite3.connect(os.path.join(data, "core.sqlite"))
    rows = db.execute(
        "SELECT p.record, a.sha256 FROM patterns p JOIN pattern_assets a ON a.pattern_id = p.id"
        " AND a.kind = 'hd' WHERE p.series = 'generated' ORDER BY p.id").fetchall()
    step = max(1, len(rows) // 20)
    latencies, right = [], 0
    for record, sha in rows[::step][:20]:
        code = re.search(r'"code":"([^"]+)"', record).group(1)
        picture = os.path.join(data, "blobs", sha[:2], sha)
        out, _, _ = run(binary, data, "search", picture, "--mode", "whole")
        latencies.append(int(re.search(r"in (\d+) ms", out).group(1)))
        first = re.search(r"region 1 .*\n\s+\S+\t(\S+)", out)
        right += bool(first and first.group(1) == code)
    latencies.sort()
    p = lambda q: latencies[min(len(latencies) - 1, round(q * (len(latencies) - 1)))]
    # A stored summary: 2,200 bytes of header, colour, grain and FP16 texture vector, then 18 bytes
    # per keypoint (its list and its 16-byte code); in memory a keypoint also carries an 8-byte id.
    keypoints = db.execute(
        "SELECT coalesce(sum((length(summary) - 2200) / 18), 0), count(*) FROM recognition_pictures"
        " WHERE length(summary) > 0").fetchone()
    vectors_mib = (keypoints[1] * 2048 + keypoints[0] * 24) / 2**20
    print(f"| {indexed} | {grow_s:.0f} s | {1000 * index_s / count:.1f} ms | {peak_kib / 1024:.0f} MiB |"
          f" {vectors_mib:.0f} MiB | {p(0.5)} / {p(0.95)} ms | {right}/{len(latencies)} |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
