#!/usr/bin/env python3
"""The tool in the guitarist's terms: what each value means, settings by
name and unit, help for typos, and the option forms users type.

Usage: language_tests.py PATH_TO_BRINDLECREST
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import wave

TOOL = None


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=300, cwd=cwd)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Fixture(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.p = lambda *parts: os.path.join(self.tmp.name, *parts)

    def tearDown(self):
        self.tmp.cleanup()

    def render(self, *settings, name="out.wav"):
        args = ["render", "-q", "--tail", "0"]
        for s in settings:
            args += ["--set", s]
        r = run(*args, "-o", self.p(name))
        self.assertEqual(r.returncode, 0, r.stderr)
        return read(self.p(name))


class Language(Fixture):
    def test_params_says_what_values_mean(self):
        r = run("params")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = {line.split()[1]: line for line in r.stdout.splitlines()[1:] if line[:1].isdigit()}
        cases = [
            ("chanelDrive", ["drive/clean", "drive"]),
            ("reverbType2", ["hall/live room"]),
            ("cab", ["8 (US C12 2x12)", "loudspeaker"]),
            ("cleanEQ1", ["75 Hz"]),
            ("driveEQ4", ["2.2 kHz"]),
            ("PEDAL_Delay402", ["2 to 2000 ms", "1000 ms"]),
            ("levelOut", ["meter"]),
            ("PEDAL_DelayORDER4", ["delay"]),
        ]
        for pid, words in cases:
            with self.subTest(pid):
                for w in words:
                    self.assertIn(w, lines[pid])
        self.assertIn("1 none, 2 US C12 1x12", r.stdout)
        self.assertIn("11 UK 25W 4x12", r.stdout)

        r = run("params", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        params = json.loads(r.stdout)
        self.assertEqual(len(params), 62)
        cab = next(p for p in params if p["id"] == "cab")
        self.assertEqual([v["name"] for v in cab["values"]][:2], ["none", "US C12 1x12"])
        self.assertEqual(len(cab["values"]), 13)
        self.assertTrue(next(p for p in params if p["id"] == "levelIn")["readOnly"])

    def test_settings_by_name_unit_and_switch_word_are_the_numbers(self):
        # Each row: the user's form, and the plain number it must equal.
        cases = [
            ('cab=UK 25W 4x12', "cab=11"),
            ("cab=none", "cab=1"),
            ("chanelDrive=clean", "chanelDrive=on"),
            ("reverbType2=live room", "reverbType2=on"),
            ("boost1=yes", "boost1=on"),
            ("PEDAL_Delay499=yes", "PEDAL_Delay499=1"),
            ("PEDAL_Delay402=900ms", "PEDAL_Delay402=0.45"),
            ("reverb=40%", "reverb=0.4"),
        ]
        for given, plain in cases:
            with self.subTest(given):
                self.assertEqual(self.render(given, name="a.wav"), self.render(plain, name="b.wav"))

    def test_the_listed_limits_are_accepted(self):
        params = json.loads(run("params", "--json").stdout)
        settings = []
        for p in params:
            if p["readOnly"] or p["kind"] != "float":
                continue
            settings.append("%s=%s" % (p["id"], repr(p["minimum"])))
        self.assertGreaterEqual(len([s for s in settings if s.endswith("=0.001")]), 17)
        args = ["render", "-q", "--tail", "0", "-o", self.p("limits.wav")]
        for s in settings:
            args += ["--set", s]
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_mistakes_get_help(self):
        out = ["-o", "x.wav"]
        cases = [
            (["--set", "Cab=3"], "did you mean 'cab'"),
            (["--set", "channelDrive=on"], "did you mean 'chanelDrive'"),
            (["--set", "Reverb=0.4"], "did you mean 'reverb'"),
            (["--set", "presence=-3dB"], "a number from 0 to 1 (e.g. presence=0.5)"),
            (["--set", "cab=UK 25"], "did you mean 'UK 25W 4x12'"),
            (["--set", "chanelDrive=maybe"], "drive, clean"),
            (["--set", "levelOut=50"], "meter"),
            (["--set", "cab=99"], "out of range"),
            (["--preset", "Crunchy"], "did you mean 'crunch'"),
            (["di.wav", "out.wav"], "put -o before it"),
            (["-o", "take.mp3"], "MP3 file"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                r = run("render", "-q", *args, *([] if "out.wav" in args or "-o" in args else out), cwd=self.tmp.name)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)

    def test_titles_option_forms_and_version(self):
        # The title a host shows and a preset's name give the same render.
        for preset in ("Classic Crunch", "CRUNCH"):
            with self.subTest(preset):
                r = run("render", "-q", "--tail=0", "--preset=" + preset, "--output=" + self.p("t.wav"))
                self.assertEqual(r.returncode, 0, r.stderr)
                r = run("render", "-q", "--tail", "0", "--preset", "crunch", "-o", self.p("n.wav"))
                self.assertEqual(read(self.p("t.wav")), read(self.p("n.wav")))
        # A snapshot's format follows its name.
        r = run("snapshot", "--control", "amp-knob", "-o", self.p("k.jpg"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(self.p("k.jpg"))[:3], b"\xff\xd8\xff")
        r = run("snapshot", "--control", "amp-knob", "-o", self.p("k.gif"))
        self.assertEqual(r.returncode, 2)
        self.assertIn(".png, .jpg or .jpeg", r.stderr)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^brindlecrest \d+\.\d+\.\d+\n$")


def samples24(path):
    """(rate, samples as floats) of a mono 24-bit WAV file."""
    with wave.open(path, "rb") as w:
        rate, data = w.getframerate(), w.readframes(w.getnframes())
    return rate, [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(data), 3)]


class Tails(Fixture):
    def test_the_default_tail_rings_out_and_a_given_one_is_exact(self):
        demo = None
        for preset, at_least in (("crunch", 0.5), ("lead-delay", 4.0)):
            with self.subTest(preset):
                r = run("render", "-q", "--preset", preset, "-o", self.p("ring.wav"))
                self.assertEqual(r.returncode, 0, r.stderr)
                rate, y = samples24(self.p("ring.wav"))
                r = run("render", "-q", "--preset", preset, "--tail", "1", "-o", self.p("fixed.wav"))
                self.assertEqual(r.returncode, 0, r.stderr)
                _, fixed = samples24(self.p("fixed.wav"))
                demo = len(fixed) - rate
                # The ring-out ends with half a second below -90 dBFS, and
                # only just: the output was louder right before.
                quiet = y[-rate // 2:]
                self.assertLess(max(abs(v) for v in quiet), 10 ** (-90 / 20))
                self.assertGreater(max(abs(v) for v in y[-rate // 2 - 512:-rate // 2]), 10 ** (-90 / 20))
                self.assertGreater(len(y) - demo, at_least * rate)
                # Up to where both have samples, the two renders are the same.
                self.assertEqual(y[:len(fixed)][:demo], fixed[:demo])

if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
