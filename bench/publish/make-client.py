#!/usr/bin/env python3
"""Writes a mixed game client for the publish benchmark: text-like files (lines of words,
compress about 15:1), half-compressible ones (bytes from a 16-symbol alphabet) and random
ones (packed media, nothing to gain), a few of them large. Same seed, same bytes.
Usage: make-client.py FOLDER [FILES] [TOTAL_MIB]"""
import os
import random
import sys

folder = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 300
total = (int(sys.argv[3]) if len(sys.argv) > 3 else 120) * 1024 * 1024
rng = random.Random(27)
words = ["".join(rng.choice("etaoinshrdlucmfwypvbgkqjxz") for _ in range(rng.randint(2, 9))) for _ in range(4000)]
weights = [1.0 / (rank + 1) for rank in range(len(words))]


lines = [f"{rng.randint(0, 99999)} = {' '.join(rng.choices(words, weights, k=12))}\r\n".encode() for _ in range(20000)]


def text_like(size):
    out = b"".join(rng.choices(lines, k=size // 60 + 1))
    return out[:size]


def half_compressible(size):
    alphabet = bytes(rng.sample(range(256), 16))
    return rng.randbytes(size).translate(bytes(alphabet[b & 15] for b in range(256)))


def random_bytes(size):
    return rng.randbytes(size)


kinds = [("txt", text_like), ("bin", half_compressible), ("pak", random_bytes)]
# A few large files take half the bytes; the rest is spread over the small ones.
large = [24, 16, 12, 8]
large_bytes = sum(large) * total // 120
small_count = files - len(large)
small_total = total - large_bytes
sizes = [rng.randint(1, 1000) for _ in range(small_count)]
scale = small_total / sum(sizes)
plan = [(f"data/large{i}", mib * total // 120, kinds[i % 3]) for i, mib in enumerate(large)]
plan += [(f"data/{i % 12}/file{i}", max(1, int(s * scale)), kinds[i % 3]) for i, s in enumerate(sizes)]
for name, size, (suffix, make) in plan:
    path = os.path.join(folder, f"{name}.{suffix}")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(make(size))
