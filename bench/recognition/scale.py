#!/usr/bin/env python3
"""Visual search at catalogue scale, through the server's own commands.

  scale.py BINARY DATA_DIR COUNT

grow-catalog COUNT generated patterns, bring the index up to date (import-patterns of an empty
folder does that on the console's thread), then start the server on that data and search 20 of
the patterns' own pictures through `POST /recognition/search` in whole mode, after one search
that warms the process up (a fresh process spends about 300 ms more on its first search, which
would hide how the cost grows with the catalogue). Prints build time per pattern, peak memory
of the indexing process, the index's memory (FP16 texture vectors, and keypoint codes with their
ids as FAISS holds them) and search latency p50/p95 (the answer's `elapsedMs`).
"""
import base64
import json
import os
import re
import resource
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request


def run(binary, data, *args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.monotonic()
    out = subprocess.run([binary, "staff", "--data-dir", data, *args], check=True,
                         capture_output=True, text=True).stdout
    return out, time.monotonic() - start, max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call(base, path, body=None):
    request = urllib.request.Request(base + path, method="POST" if body else "GET",
                                     data=json.dumps(body).encode() if body else None,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=60) as r:
        return json.load(r)


def searches(binary, data, pictures):
    """(elapsedMs, first candidate's code) of each picture, searched by a warm server."""
    port = free_port()
    base = f"http://127.0.0.1:{port}/api/v1"
    server = subprocess.Popen([binary, "serve", "--port", str(port), "--data-dir", data],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(600):
            try:
                status = call(base, "/recognition/status")
                if status["available"] and not status["catalogUpdatePending"]:
                    break
            except OSError:
                pass
            time.sleep(0.5)
        out = []
        for i, picture in enumerate([pictures[0]] + pictures):
            with open(picture, "rb") as f:
                bytes_ = f.read()
            mime = "image/png" if bytes_.startswith(b"\x89PNG") else (
                "image/webp" if bytes_[8:12] == b"WEBP" else "image/jpeg")
            answer = call(base, "/recognition/search", {
                "mime": mime, "dataBase64": base64.b64encode(bytes_).decode(), "mode": "whole"})
            candidates = answer["regions"][0]["candidates"] if answer["regions"] else []
            if i > 0:
                out.append((answer["elapsedMs"], candidates[0]["code"] if candidates else None))
        return out
    finally:
        server.terminate()
        server.wait(timeout=30)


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
    chosen = rows[::step][:20]
    answers = searches(binary, data, [os.path.join(data, "blobs", sha[:2], sha) for _, sha in chosen])
    right = sum(first == re.search(r'"code":"([^"]+)"', record).group(1)
                for (record, _), (_, first) in zip(chosen, answers))
    latencies = sorted(ms for ms, _ in answers)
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
