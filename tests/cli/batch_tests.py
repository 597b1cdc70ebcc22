#!/usr/bin/env python3
"""Batch re-amping: several inputs and folders, sweeps, worker threads. Every
output is byte for byte the single render of the same file and settings; a
bad file is reported and skipped while the others finish, and the exit
status says that something failed.

Usage: batch_tests.py PATH_TO_BRINDLECREST
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=600, cwd=cwd)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Batch(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.p = lambda *parts: os.path.join(self.dir, *parts)
        os.makedirs(self.p("di"))
        # Two short DI files: the demo riff through different settings.
        for name, cab in (("riff", "1"), ("other", "3")):
            r = run("render", "-q", "--tail", "0", "--set", "cab=" + cab, "-o", self.p("di", name + ".wav"))
            self.assertEqual(r.returncode, 0, r.stderr)

    def tearDown(self):
        self.tmp.cleanup()

    def test_batch_outputs_are_the_single_renders(self):
        r = run("render", self.p("di"), "-o", self.p("out"), "--sweep", "cab=2,10", "--sweep", "preGainBody2=0.3,0.8",
                "--float", "--tail", "0.5", "-j", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        names = sorted(os.listdir(self.p("out")))
        expected = sorted("%s_cab-%s_preGainBody2-%s.wav" % (stem, cab, gain)
                          for stem in ("riff", "other") for cab in ("2", "10") for gain in ("0.3", "0.8"))
        self.assertEqual(names, expected)
        self.assertEqual(len([l for l in r.stdout.splitlines() if l.startswith("ok")]), 8)
        self.assertIn("8 of 8 files rendered", r.stdout)

        for stem, cab, gain in (("riff", "10", "0.3"), ("other", "2", "0.8")):
            single = self.p("single.wav")
            r = run("render", self.p("di", stem + ".wav"), "-o", single, "--set", "cab=" + cab,
                    "--set", "preGainBody2=" + gain, "--float", "--tail", "0.5", "-q")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(read(single), read(self.p("out", "%s_cab-%s_preGainBody2-%s.wav" % (stem, cab, gain))))

    def test_three_shards_are_the_whole_batch_byte_for_byte(self):
        # What array jobs on three machines would each run: disjoint shares
        # whose union is exactly the unsharded batch.
        grid = [self.p("di"), "--sweep", "cab=2,5,9", "--sweep", "reverb=0,0.6", "--tail", "0.3", "-q", "-j", "2"]
        r = run("render", *grid, "-o", self.p("whole"))
        self.assertEqual(r.returncode, 0, r.stderr)
        shares = []
        for i in (1, 2, 3):
            r = run("render", *grid, "--shard=%d/3" % i, "-o", self.p("shard%d" % i))
            self.assertEqual(r.returncode, 0, r.stderr)
            shares.append(set(os.listdir(self.p("shard%d" % i))))
        whole = sorted(os.listdir(self.p("whole")))
        self.assertEqual(len(whole), 12)
        self.assertEqual(sum(len(s) for s in shares), 12)  # disjoint
        self.assertEqual(sorted(set().union(*shares)), whole)
        for i, share in enumerate(shares, 1):
            for name in share:
                self.assertEqual(read(self.p("shard%d" % i, name)), read(self.p("whole", name)), name)

    def test_several_files_one_thread_and_the_demo_riff(self):
        r = run("render", self.p("di", "riff.wav"), self.p("di", "other.wav"), "-o", self.p("out") + "/", "-j", "1", "-q",
                "--preset", "crunch")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.p("out"))), ["other.wav", "riff.wav"])
        r = run("render", "-o", self.p("sweep"), "--sweep", "cab=4,5", "-q")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.p("sweep"))), ["demo_cab-4.wav", "demo_cab-5.wav"])

    def test_bad_files_are_reported_and_skipped(self):
        with open(self.p("di", "junk.wav"), "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00WAVEjunkjunk")
        with open(self.p("di", "notes.txt"), "w") as f:
            f.write("not audio, not picked up from the folder")
        good = read(self.p("di", "riff.wav"))
        # A recording cut short: rendered as far as it goes, with a warning.
        with open(self.p("cut.wav"), "wb") as f:
            f.write(good[:len(good) // 2])
        cases = [
            ("a missing file", [self.p("nothing.wav")], "does not exist"),
            ("a file that is no audio", [self.p("di", "junk.wav")], ""),
            ("a folder without audio", [self.p("empty")], None),
        ]
        os.makedirs(self.p("empty"))
        for label, extra, message in cases:
            with self.subTest(case=label):
                out = self.p("out-" + label.replace(" ", "-"))
                r = run("render", self.p("di", "riff.wav"), self.p("cut.wav"), *extra, "-o", out, "-j", "2", "--tail", "0")
                self.assertEqual(r.returncode, 1 if message is not None else 2, r.stderr)
                if message is None:
                    # Refused before anything runs: nothing written.
                    self.assertIn("holds no WAV or AIFF file", r.stderr)
                    self.assertFalse(os.path.exists(os.path.join(out, "riff.wav")))
                    continue
                self.assertTrue(os.path.isfile(os.path.join(out, "riff.wav")))
                self.assertTrue(os.path.isfile(os.path.join(out, "cut.wav")))
                self.assertIn("warning", r.stdout)
                failed = [l for l in r.stderr.splitlines() if l.startswith("FAILED")]
                self.assertEqual(len(failed), 1, r.stderr)
                self.assertIn(message, failed[0])
                self.assertIn("2 of 3 files rendered", r.stdout)
                self.assertEqual(len(os.listdir(out)), 2)  # nothing half-written left behind

    def test_errors_before_anything_runs(self):
        os.makedirs(self.p("a"))
        os.makedirs(self.p("b"))
        for folder in ("a", "b"):
            with open(self.p(folder, "take.wav"), "wb") as f:
                f.write(read(self.p("di", "riff.wav")))
        with open(self.p("file.txt"), "w") as f:
            f.write("x")
        cases = [
            ([self.p("a"), self.p("b"), "-o", self.p("out")], "both be written"),
            ([self.p("di"), "-o", self.p("file.txt")], "is a file"),
            ([self.p("di"), "-o", self.p("out"), "--sweep", "cab"], "--sweep"),
            ([self.p("di"), "-o", self.p("out"), "--sweep", "cab=99"], "out of range"),
            ([self.p("di"), "-o", self.p("out"), "-j", "0"], "-j"),
            ([self.p("di"), "-o", self.p("out"), "--shard", "4/3"], "--shard"),
            ([self.p("di"), "-o", self.p("out"), "--shard", "0/3"], "--shard"),
        ]
        for args, message in cases:
            with self.subTest(args=args[-2:]):
                r = run("render", *args)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)
                out = self.p("out")
                self.assertFalse(os.path.exists(out) and os.listdir(out), "files were written")


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
