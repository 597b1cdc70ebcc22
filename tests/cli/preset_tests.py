#!/usr/bin/env python3
"""The factory presets from the command line: the list, every preset rendering
the demo riff at a sane level, the files written for hosts, and the errors.

Usage: preset_tests.py PATH_TO_BRINDLECREST PATH_TO_PRESETS_JSON
"""

import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

import floatwav

TOOL = None
SOURCE = None


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=600)


class Presets(unittest.TestCase):
    def setUp(self):
        with open(SOURCE) as f:
            self.source = json.load(f)["presets"]
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_list_names_every_preset_once_with_its_description(self):
        r = run("presets")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual([l.split()[0] for l in lines], [p["name"] for p in self.source])
        for line, p in zip(lines, self.source):
            name, lufs, unit, description = line.split(None, 3)
            self.assertEqual(description, p["description"])
            self.assertEqual(unit, "LUFS")
            float(lufs)
        self.assertGreaterEqual(len(lines), 8)

    def test_the_built_presets_play_at_one_loudness_below_full_scale(self):
        # The state files written for hosts, each rendering the demo riff as
        # 'render' does by default: integrated loudness within 3 LU of each
        # other (the presets once spanned 14.6 LU) and no true peak above -1 dBTP.
        folder = os.path.join(self.tmp.name, "built")
        r = run("presets", "--export", folder)
        self.assertEqual(r.returncode, 0, r.stderr)
        levels = {}
        for state in sorted(os.listdir(os.path.join(folder, "state"))):
            r = run("render", "--state", os.path.join(folder, "state", state), "-o", os.path.join(self.tmp.name, "l.wav"))
            self.assertEqual(r.returncode, 0, r.stderr)
            m = re.search(r"(-?[\d.]+) LUFS, true peak (-?[\d.]+) dBTP", r.stdout)
            self.assertTrue(m, r.stdout)
            levels[state] = (float(m.group(1)), float(m.group(2)))
        self.assertEqual(len(levels), len(self.source))
        lufs = [l for l, _ in levels.values()]
        self.assertLessEqual(max(lufs) - min(lufs), 3.0, levels)
        self.assertTrue(all(tp <= -1.0 for _, tp in levels.values()), levels)

    def test_every_preset_renders_the_demo_riff_at_a_sane_level(self):
        # Finite audio, peak between -30 and 0 dBFS; and a preset is the same
        # sound as its settings given one by one.
        for p in self.source:
            with self.subTest(preset=p["name"]):
                out = os.path.join(self.tmp.name, p["name"] + ".wav")
                r = run("render", "-q", "--float", "--tail", "1", "--preset", p["name"], "-o", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                samples = floatwav.read_samples(out)
                self.assertTrue(all(math.isfinite(v) for v in samples))
                peak = 20 * math.log10(max(abs(v) for v in samples))
                self.assertGreater(peak, -30.0)
                self.assertLess(peak, 0.0)

        p = self.source[3]
        by_name = os.path.join(self.tmp.name, "by_name.wav")
        by_settings = os.path.join(self.tmp.name, "by_settings.wav")
        sets = []
        for key, value in p["settings"].items():
            sets += ["--set", "%s=%s" % (key, value)]
        self.assertEqual(run("render", "-q", "--float", "--preset", p["name"], "-o", by_name).returncode, 0)
        self.assertEqual(run("render", "-q", "--float", *sets, "-o", by_settings).returncode, 0)
        with open(by_name, "rb") as a, open(by_settings, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_export_writes_every_format_and_the_state_files_load(self):
        r = run("presets", "--export", self.tmp.name)
        self.assertEqual(r.returncode, 0, r.stderr)
        for p in self.source:
            self.assertTrue(os.path.isfile(os.path.join(self.tmp.name, "vst3", p["title"] + ".vstpreset")))
            self.assertTrue(os.path.isfile(os.path.join(self.tmp.name, "vst2", p["title"] + ".fxp")))
            state = os.path.join(self.tmp.name, "state", p["name"] + ".state")
            a = os.path.join(self.tmp.name, "a.wav")
            b = os.path.join(self.tmp.name, "b.wav")
            self.assertEqual(run("render", "-q", "--float", "--tail", "0", "--state", state, "-o", a).returncode, 0)
            self.assertEqual(run("render", "-q", "--float", "--tail", "0", "--preset", p["name"], "-o", b).returncode, 0)
            with open(a, "rb") as fa, open(b, "rb") as fb:
                self.assertEqual(fa.read(), fb.read(), p["name"])

    def test_a_users_sound_is_found_after_the_factory_names(self):
        # The Standalone app saves sounds as state files in
        # $XDG_DATA_HOME/brindlecrest/sounds; --preset finds them by name, in
        # any case, after the factory presets, whose names win.
        r = run("presets", "--export", self.tmp.name)
        self.assertEqual(r.returncode, 0, r.stderr)
        data = os.path.join(self.tmp.name, "data")
        sounds = os.path.join(data, "brindlecrest", "sounds")
        os.makedirs(sounds)
        factory = self.source
        state = lambda p: os.path.join(self.tmp.name, "state", p["name"] + ".state")
        with open(state(factory[1]), "rb") as f:
            mine = f.read()
        for name in ("My Lead", factory[0]["name"]):
            with open(os.path.join(sounds, name + ".state"), "wb") as f:
                f.write(mine)
        with open(os.path.join(sounds, "broken.state"), "wb") as f:
            f.write(b"VC2!not a state at all")
        env = dict(os.environ, XDG_DATA_HOME=data)
        outs = {}
        for key, args in (("user", ["--preset", "my lead"]), ("expected", ["--state", state(factory[1])]),
                          ("shadowed", ["--preset", factory[0]["name"]]),
                          ("factory", ["--state", state(factory[0])])):
            out = os.path.join(self.tmp.name, key + ".wav")
            r = subprocess.run([TOOL, "render", "-q", "--float", "--tail", "0", *args, "-o", out],
                               capture_output=True, text=True, timeout=600, env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                outs[key] = f.read()
        self.assertEqual(outs["user"], outs["expected"])
        self.assertEqual(outs["shadowed"], outs["factory"])

        for name, message in (("broken", "damaged state block"), ("../data/brindlecrest/sounds/My Lead", "no factory preset")):
            out = os.path.join(self.tmp.name, "bad.wav")
            r = subprocess.run([TOOL, "render", "--preset", name, "-o", out],
                               capture_output=True, text=True, timeout=600, env=env)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn(message, r.stderr)
            self.assertFalse(os.path.exists(out))

    def test_errors(self):
        out = os.path.join(self.tmp.name, "x.wav")
        r = run("render", "--preset", "no-such-sound", "-o", out)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no factory preset named 'no-such-sound'", r.stderr)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1)
        self.assertFalse(os.path.exists(out))
        r = run("presets", "--bogus")
        self.assertNotEqual(r.returncode, 0)
        r = run("presets", "--lv2-bundle", self.tmp.name)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no manifest.ttl", r.stderr)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
