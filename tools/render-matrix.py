#!/usr/bin/env python3
"""Renders the built-in demo riff through the amplifier over a matrix of host
rates, block lengths and settings with `brindlecrest render --float`, and
prints one SHA-256 hash per render, taken over the sound the file holds
(its encoding, rate and samples), not over header chunks that carry none.

The hashes prove that a change to the signal path leaves the output the same
bit for bit: render the matrix with the build before the change and with the
build after it, on each instruction-set path, and compare.

Usage:
  render-matrix.py TOOL [--simd auto|baseline|avx2|avx512] [--quick] [--jobs N]
                        [--write FILE | --compare FILE | --against TOOL2]

  TOOL             the brindlecrest executable
  --simd           the instruction-set path the amplifier uses
                   (BRINDLECREST_SIMD); default: what the processor offers
  --quick          the short matrix of the test suite instead of the full one
  --write FILE     writes the hashes to FILE (the committed golden hashes)
  --compare FILE   compares with FILE; exit status 1 on any difference
  --against TOOL2  renders the same matrix with TOOL2 and compares
  --jobs N         renders at a time (default 2)
"""

import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import tempfile

PEDALS = ["PEDAL_CHORUS199", "PEDAL_REVERB299", "PEDAL_TREMOLO399", "PEDAL_Delay499", "PEDAL_Compressor599"]

# Named settings: every channel and its switches, the cabinets' two paths,
# each pedal, the reverb in both qualities and types, and everything at once.
SETTINGS = [
    ("defaults", []),
    ("clean", ["chanelDrive=on"]),
    ("clean-mid-boost", ["chanelDrive=on", "midboost1=on", "boost1=on"]),
    ("drive-mid-boost", ["midboost2=on", "boost2=on", "driveEQ1=0.9", "driveEQ4=0.1"]),
    ("no-cabinet", ["cab=1"]),
    ("cabinet-13", ["cab=13", "presence=0.9"]),
] + [("pedal-" + p, [p + "=on"]) for p in PEDALS] + [
    ("reverb", ["reverb=0.4"]),
    ("reverb-hq", ["reverb=0.4", "hqReverb=on"]),
    ("reverb-type2-clean", ["reverb=0.6", "reverbType2=on", "chanelDrive=on"]),
    ("everything", [p + "=on" for p in PEDALS] + ["reverb=0.5", "hqReverb=on"]),
]

FULL_RATES = [44100, 48000, 88200, 96000, 192000]
FULL_BLOCKS = [64, 512, 97]

# The test suite's matrix: both base rates, each rate factor, short, long and
# odd blocks, and the settings that reach every cascade arrangement, the
# pedals and the reverb.
QUICK = [
    (48000, 64, "defaults"), (44100, 97, "clean-mid-boost"), (96000, 512, "drive-mid-boost"),
    (88200, 64, "cabinet-13"), (192000, 97, "no-cabinet"), (48000, 512, "everything"),
    (44100, 64, "reverb-hq"), (96000, 97, "reverb-type2-clean"), (176400, 64, "clean"),
]


def matrix(quick):
    if quick:
        return QUICK
    return [(r, b, name) for r in FULL_RATES for b in FULL_BLOCKS for name, _ in SETTINGS]


def render(tool, simd, rate, block, name, folder):
    settings = dict(SETTINGS)[name]
    out = os.path.join(folder, "%s-%d-%d.wav" % (name, rate, block))
    args = [tool, "render", "-o", out, "--float", "-q", "--rate", str(rate), "--block", str(block), "--tail", "1"]
    for s in settings:
        args += ["--set", s]
    env = dict(os.environ)
    if simd != "auto":
        env["BRINDLECREST_SIMD"] = simd
    result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=600)
    if result.returncode != 0:
        raise RuntimeError("render failed: %s\n%s" % (" ".join(args), result.stderr))
    digest = audio_digest(out)
    os.remove(out)
    return "%s %d %d" % (name, rate, block), digest


def audio_digest(path):
    """SHA-256 of what a WAV file says about its sound: the format chunk's
    encoding, channels, rate and sample size, then the sample data. Other
    chunks (the float format's sample count, padding) carry no sound, so
    writers that lay out the header differently hash the same."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise RuntimeError("%s is not a WAV file" % path)
    fmt, samples, pos = None, None, 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body[0:8] + body[14:16]  # encoding, channels, rate; bits per sample
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise RuntimeError("%s has no format or no data chunk" % path)
    return hashlib.sha256(fmt + samples).hexdigest()


def hashes(tool, simd, quick, jobs):
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = [pool.submit(render, tool, simd, r, b, n, folder) for r, b, n in matrix(quick)]
            return dict(f.result() for f in futures)


def read_hashes(path):
    result = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                *key, digest = line.split()
                result[" ".join(key)] = digest
    return result


def compare(expected, actual):
    """Prints every difference; returns the number of renders that differ."""
    bad = 0
    for key in sorted(set(expected) | set(actual)):
        e, a = expected.get(key), actual.get(key)
        if e != a:
            bad += 1
            print("DIFFERS %s: expected %s, got %s" % (key, e, a))
    print("%d renders compared, %d differ" % (len(actual), bad))
    return bad


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("--simd", default="auto", choices=["auto", "baseline", "avx2", "avx512"])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--jobs", type=int, default=2)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--write")
    group.add_argument("--compare")
    group.add_argument("--against")
    a = parser.parse_args()

    actual = hashes(a.tool, a.simd, a.quick, a.jobs)
    if a.write:
        with open(a.write, "w") as f:
            f.write("# brindlecrest render --float --tail 1 of the demo riff: settings, rate, block, SHA-256 of the format and samples.\n")
            f.write("# The same on every instruction-set path. Regenerate (from the project root) with:\n")
            f.write("#   python3 tools/render-matrix.py build/brindlecrest --quick --write tests/cli/render_hashes.txt\n")
            for key in sorted(actual):
                f.write("%s %s\n" % (key, actual[key]))
        print("%d hashes written to %s" % (len(actual), a.write))
        return 0
    if a.compare:
        return 1 if compare(read_hashes(a.compare), actual) else 0
    if a.against:
        return 1 if compare(hashes(a.against, a.simd, a.quick, a.jobs), actual) else 0
    for key in sorted(actual):
        print(key, actual[key])
    return 0


if __name__ == "__main__":
    sys.exit(main())
