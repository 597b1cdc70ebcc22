#!/usr/bin/env python3
"""The plot command: the curve it measures and draws agrees with an
independent measurement of the amplifier (a sine rendered through
'brindlecrest render' and analysed here), the picture shows the curve where
the axes say, and errors leave nothing behind.

Usage: plot_tests.py PATH_TO_BRINDLECREST
"""

import csv
import math
import re
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import floatwav

TOOL = None
RATE = 48000


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=600)


def write_sine(path, freq, seconds=1.5, level=0.01):
    n = int(RATE * seconds)
    floatwav.write_samples(path, [level * math.sin(2 * math.pi * freq * i / RATE) for i in range(n)], RATE)


def gain_db(samples, freq, level=0.01):
    """The component at freq over the last whole periods of the second half."""
    period = RATE / freq
    periods = int((len(samples) // 2) / period)
    count = int(round(periods * period))
    start = len(samples) - count
    re = sum(samples[start + i] * math.cos(2 * math.pi * freq * (start + i) / RATE) for i in range(count))
    im = sum(samples[start + i] * math.sin(2 * math.pi * freq * (start + i) / RATE) for i in range(count))
    return 20 * math.log10(2 * math.hypot(re, im) / count / level)


def read_csv(path):
    """(header, rows): a header row, then numbers, as a spreadsheet opens it."""
    with open(path, newline="") as f:
        table = list(csv.reader(f))
    return table[0], [[float(v) for v in row] for row in table[1:]]


def read_geometry(stdout):
    """(plot area x0, y0, x1, y1; dB bottom, top) from the command's report."""
    m = re.search(r"(-?[\d.]+) dB to (-?[\d.]+) dB, plot area ([\d.]+),([\d.]+) to ([\d.]+),([\d.]+) px", stdout)
    assert m, stdout
    values = [float(v) for v in m.groups()]
    return values[2:], (values[0], values[1])


def column_pixels(png, x, height):
    """(y, (r, g, b)) for every pixel of column x, through ImageMagick."""
    out = subprocess.run(["convert", png, "-crop", "1x%d+%d+0" % (height, x), "+repage", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    pixels = []
    for line in out.splitlines()[1:]:
        coords, rest = line.split(":", 1)
        y = int(coords.split(",")[1])
        values = rest.strip().split(")")[0].strip("( ").split(",")
        pixels.append((y, tuple(int(float(v)) for v in values[:3])))
    return pixels


class Plot(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.tmp.name, name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_curve_matches_an_independent_measurement_and_is_drawn_where_the_axes_say(self):
        settings = ["--set", "cab=3", "--set", "chanelDrive=on"]
        r = run("plot", "-o", self.path("p.png"), "--csv", self.path("p.csv"), *settings)
        self.assertEqual(r.returncode, 0, r.stderr)
        area, (db_bottom, db_top) = read_geometry(r.stdout)
        header, rows = read_csv(self.path("p.csv"))
        self.assertEqual(header, ["hz", "settings"])
        self.assertEqual(len(rows), 121)
        self.assertEqual((rows[0][0], rows[-1][0]), (20.0, 20000.0))
        # Every point of the curve lies inside the fitted gain range.
        self.assertTrue(all(db_bottom <= row[1] <= db_top for row in rows), (db_bottom, db_top))

        with open(self.path("p.png"), "rb") as f:
            png = f.read()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", png[16:24])
        self.assertEqual((width, height), (1200, 700))

        for index in (48, 84, 103):  # 320 Hz, 2.5 kHz, 7.6 kHz on the 1/12-octave grid
            hz, plotted = rows[index]
            with self.subTest(hz=hz):
                write_sine(self.path("in.wav"), hz)
                r = run("render", self.path("in.wav"), "-o", self.path("out.wav"), "--float", "--tail", "0", "-q",
                        *settings)
                self.assertEqual(r.returncode, 0, r.stderr)
                measured = gain_db(floatwav.read_samples(self.path("out.wav")), hz)
                self.assertAlmostEqual(plotted, measured, delta=0.3)

                # The first curve's orange crosses this column at the plotted gain.
                x = area[0] + (area[2] - area[0]) * math.log(hz / 20) / math.log(1000)
                curve = [y for y, (r_, g_, b_) in column_pixels(self.path("p.png"), int(round(x)), height)
                         if abs(r_ - 0xE6) < 40 and abs(g_ - 0x9F) < 40 and b_ < 70]
                self.assertTrue(curve, "no curve pixel at %.0f Hz" % hz)
                y = sum(curve) / len(curve)
                drawn = db_top - (y - area[1]) / (area[3] - area[1]) * (db_top - db_bottom)
                self.assertAlmostEqual(drawn, measured, delta=1.0)

    def test_compare_draws_one_curve_per_value(self):
        r = run("plot", "-o", self.path("c.png"), "--csv", self.path("c.csv"), "--compare", "presence=0,0.5,1")
        self.assertEqual(r.returncode, 0, r.stderr)
        header, rows = read_csv(self.path("c.csv"))
        self.assertEqual(header, ["hz", "presence = 0", "presence = 0.5", "presence = 1"])
        # Presence lifts the top end and leaves the lows nearly alone.
        low = [v for v in rows[24][1:]]
        high = [v for v in rows[96][1:]]
        self.assertLess(max(low) - min(low), 2.0)
        self.assertGreater(high[2] - high[0], 3.0)

    def test_errors_are_one_line_and_leave_nothing(self):
        cases = [
            ([], "no output file"),
            (["-o", self.path("x.png"), "--compare", "cab=0"], "out of range"),
            (["-o", self.path("x.png"), "--compare", "presence"], "--compare"),
            (["-o", self.path("x.png"), "--preset", "nope"], "no factory preset"),
            (["-o", self.path("x.png"), "--set", "bogus=1"], "unknown parameter"),
            (["-o", self.path("x.txt")], ".png"),
            (["-o", self.path("x.png"), "--size", "10x10"], "--size"),
            (["-o", self.path("x.png"), "--db-range", "6:-60"], "--db-range"),
            (["-o", self.path("x.png"), "--oversample", "3"], "1, 2, 4, 8 or 16"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                r = run("plot", *args)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(expected, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                self.assertFalse(os.path.exists(self.path("x.png")))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
