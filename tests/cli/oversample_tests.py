#!/usr/bin/env python3
"""render --oversample: the valve stages at a multiple of the rate, the output
still lined up with the input and the tone of a clean, quiet signal the same
as the plain render's.

Usage: oversample_tests.py PATH_TO_BRINDLECREST
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = None
RATE = 48000


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=600)


def write_sine(path, hz, db, seconds):
    a = 10 ** (db / 20)
    n = int(seconds * RATE)
    data = struct.pack("<%df" % n, *(a * math.sin(2 * math.pi * hz * (i % RATE) / RATE) for i in range(n)))
    fmt = struct.pack("<HHIIHHH", 3, 1, RATE, RATE * 4, 4, 32, 0)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<II", 4, n) \
        + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    with open(path, "rb") as f:
        d = f.read()
    i = d.find(b"data")
    n = struct.unpack("<I", d[i + 4:i + 8])[0]
    return struct.unpack("<%df" % (n // 4), d[i + 8:i + 8 + n])


def component(y, hz, start, count):
    """Amplitude and phase of y's component at hz over whole seconds."""
    re = im = 0.0
    w = 2 * math.pi * hz / RATE
    for i in range(start, start + count):
        re += y[i] * math.cos(w * i)
        im += y[i] * math.sin(w * i)
    return 2 * math.hypot(re, im) / count, math.atan2(im, re)


class Oversample(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.p = lambda name: os.path.join(self.tmp.name, name)

    def tearDown(self):
        self.tmp.cleanup()

    def render(self, source, out, *extra):
        r = run("render", source, "-o", out, "-q", "--float", "--tail", "0", "--set", "chanelDrive=on", *extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        return read_float_wav(out)

    def test_quiet_clean_tone_keeps_its_harmonics_and_its_timing(self):
        # Clean channel, -30 dBFS: every harmonic below 10 kHz that stands
        # above the chain's noise floor (within 60 dB of the tone; below that
        # the rounding noise decides) within 0.1 dB of the plain render and
        # no more than 1/N of a sample later (the anti-aliased curves' half an
        # oversampled sample, twice), and the same length: the delay of the
        # conversions is taken out.
        write_sine(self.p("in.wav"), 441, -30.0, 2.0)
        plain = self.render(self.p("in.wav"), self.p("x1.wav"))
        for factor in ("2", "8"):
            with self.subTest(factor=factor):
                over = self.render(self.p("in.wav"), self.p("x%s.wav" % factor), "--oversample", factor)
                self.assertEqual(len(over), len(plain))
                tone = component(plain, 441, RATE, RATE)[0]
                for k in range(1, 10000 // 441 + 1):
                    a1, p1 = component(plain, 441 * k, RATE, RATE)
                    a2, p2 = component(over, 441 * k, RATE, RATE)
                    if a1 < tone * 10 ** (-60 / 20):
                        continue
                    self.assertLess(abs(20 * math.log10(a2 / a1)), 0.1, "harmonic %d" % k)
                    lag = math.remainder(p2 - p1, 2 * math.pi) / (2 * math.pi * 441 * k) * RATE
                    self.assertLess(abs(lag - 1 / int(factor)), 0.02, "harmonic %d" % k)

    def test_folded_energy_falls_to_the_chains_own_floor(self):
        # 'measure aliasing' for the hard-driven setting and the clean
        # channel. At 8x what folds back drops by 35 dB and more where it
        # ruled the plain render (the upper tones), and no tone keeps more
        # than the chain's own non-harmonic floor, which the oversampling
        # does not touch (the loudspeaker trim's low band and its sidebands;
        # the same at 4x, 8x and 16x).
        # Oversampled, the table has the 1x column and the oversampled one
        # side by side: (tone, 1x, Nx) rows.
        def table(*args):
            r = run("measure", "aliasing", *args)
            self.assertEqual(r.returncode, 0, r.stderr)
            rows = [line.split() for line in r.stdout.splitlines()]
            return {int(row[0]): [float(v) for v in row[1:]] for row in rows if row and row[0].isdigit()}

        drive = ("--set", "chanelDrive=drive", "--set", "preGainBody2=1", "--set", "preGainDetail2=1", "--set", "boost2=on")
        alone, both = table(*drive), table(*drive, "--oversample", "8")
        self.assertEqual(sorted(both), [440, 997, 1997, 2999, 4999])
        self.assertEqual({tone: values[:1] for tone, values in both.items()}, alone)
        plain = {tone: values[0] for tone, values in both.items()}
        over = {tone: values[1] for tone, values in both.items()}
        for tone, folded in over.items():
            self.assertLess(folded, -50.0, "drive, %d Hz" % tone)
        for tone in (2999, 4999):
            self.assertLess(over[tone], plain[tone] - 35.0, "drive, %d Hz" % tone)
        for tone, (_, folded) in table("--set", "chanelDrive=clean", "--oversample", "8").items():
            self.assertLess(folded, -48.0, "clean, %d Hz" % tone)

    def test_a_state_carries_the_factor_and_the_option_overrides_it(self):
        write_sine(self.p("in.wav"), 2999, -12, 0.5)
        with open(self.p("eight.xml"), "w") as f:
            f.write('<BRINDLECRESTSETTINGS valveOversampling="8"/>\n')

        def render(name, *extra):
            r = run("render", self.p("in.wav"), "-o", self.p(name), "--float", "--tail", "0.1", "-q", *extra)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(self.p(name), "rb") as f:
                return f.read()

        plain, eight = render("plain.wav"), render("eight.wav", "--oversample", "8")
        self.assertNotEqual(plain, eight)
        self.assertEqual(render("state.wav", "--state", self.p("eight.xml")), eight)
        self.assertEqual(render("override.wav", "--state", self.p("eight.xml"), "--oversample", "1"), plain)

    def test_refuses_other_factors(self):
        for bad in ("3", "0", "32", "x"):
            with self.subTest(bad):
                r = run("render", "-o", self.p("no.wav"), "--oversample", bad)
                self.assertEqual(r.returncode, 2)
                self.assertIn("1, 2, 4, 8 or 16", r.stderr)
                self.assertFalse(os.path.exists(self.p("no.wav")))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
