#!/usr/bin/env python3
"""The built LV2 plug-in in lv2file, a command-line LV2 host that offers
neither the options feature nor a bounded block length: it loads the plug-in
and its output is, bit for bit, what `brindlecrest render` makes of the same
file, at 44.1 and 48 kHz, with the host's default block and with blocks
longer than the plug-in prepares for, at the defaults and with settings
given on the control ports.

Usage: lv2file_test.py LV2_BUNDLE BRINDLECREST

Exits 77 (CTest's "skipped") when lv2file is not installed.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import floatwav  # noqa: E402

URI = "https://quorvanex.example/plugins/brindlecrest"
BUNDLE = None
TOOL = None


def plucks(rate):
    """Three decaying plucked notes, 1.5 s."""
    out = []
    for i in range(int(1.5 * rate)):
        t = i / rate
        note, start = divmod(t, 0.5)
        f = (82.41, 110.0, 146.83)[int(note)]
        env = math.exp(-start * 6.0)
        out.append(0.4 * env * (math.sin(2 * math.pi * f * start) + 0.5 * math.sin(4 * math.pi * f * start + 0.3)))
    return out


class Lv2file(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bc-lv2file-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_both(self, rate, ports=(), settings=(), block=None):
        di = os.path.join(self.dir, "di-%d.wav" % rate)
        floatwav.write_samples(di, plucks(rate), rate)
        hosted = os.path.join(self.dir, "lv2file.wav")
        rendered = os.path.join(self.dir, "render.wav")
        for path in (hosted, rendered):
            if os.path.exists(path):
                os.remove(path)
        command = ["lv2file", "-i", di, "-o", hosted]
        for p in ports:
            command += ["-p", p]
        if block is not None:
            command += ["-b", str(block)]
        env = dict(os.environ, LV2_PATH=os.path.dirname(BUNDLE))
        result = subprocess.run(command + [URI], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("Failed", result.stdout + result.stderr)
        render = [TOOL, "render", di, "-o", rendered, "--float", "--tail", "0"]
        for s in settings:
            render += ["--set", s]
        subprocess.run(render, check=True, capture_output=True, timeout=120)
        hosted_channels = floatwav.read_channels(hosted)
        ours, theirs = list(hosted_channels[0]), list(floatwav.read_channels(rendered)[0])
        self.assertEqual(len(hosted_channels), 2)
        self.assertEqual(len(ours), len(theirs))
        self.assertGreater(max(abs(v) for v in theirs), 0.01)
        self.assertTrue(ours == theirs, "lv2file's output differs from the tool's at %d Hz (largest difference %g)"
                        % (rate, max(abs(a - b) for a, b in zip(ours, theirs))))

    def test_defaults_at_both_base_rates(self):
        for rate in (44100, 48000):
            with self.subTest(rate=rate):
                self.run_both(rate)

    def test_long_blocks_and_settings_on_the_ports(self):
        # Blocks of 3000 samples, longer than the 512 the plug-in prepares
        # for without options: run in pieces, the same samples.
        self.run_both(48000, ports=["cab:3", "chanelDrive:1", "presence:0.8"],
                      settings=["cab=3", "chanelDrive=1", "presence=0.8"], block=3000)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BUNDLE, TOOL = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if os.environ.get("BC_SKIP_REASON"):
        print("lv2file_test: skipped: %s" % os.environ["BC_SKIP_REASON"])
        sys.exit(77)
    if shutil.which("lv2file") is None:
        print("lv2file is not installed (Debian package lv2file); skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
