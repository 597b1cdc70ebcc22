#!/usr/bin/env python3
"""The tool against hostile inputs and a failing disk: crafted saved states,
a file system that fills up, FIFOs and device nodes where files are expected,
signals, files that change while they are read, and numbers that do not mean
what they seem to. Every case ends quickly with a clear message and a
non-zero exit, and no file the tool writes is ever left half-written or
replaces a good one.

A small file system is a size-limited tmpfs mounted in a private mount
namespace (unshare); where the machine does not allow that, those cases are
skipped. Nothing outside the test's own temporary folder is touched.

Usage: hostile_tests.py PATH_TO_BRINDLECREST
"""

import os
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None


def run(*args, cwd=None, timeout=120):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=timeout, cwd=cwd)


def write_wav(path, samples, rate=48000, bits=16, channels=1, fmt_tag=1, rate_field=None):
    """A WAV file of the given samples (floats in [-1, 1]) in PCM or IEEE float."""
    if fmt_tag == 3:
        code = "<%d%s" % (len(samples), "d" if bits == 64 else "f")
        data = struct.pack(code, *samples)
    else:
        full = 2 ** (bits - 1) - 1
        data = b"".join(int(round(v * full)).to_bytes(bits // 8, "little", signed=True) for v in samples)
    block = channels * bits // 8
    r = rate if rate_field is None else rate_field
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, r, (r * block) & 0xFFFFFFFF, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def sine(n, rate=48000, hz=110.0, level=0.3):
    import math
    return [level * math.sin(2 * math.pi * hz * i / rate) for i in range(n)]


def crafted_state(count):
    """A state's XML with `count` attributes: the real ones are not even needed."""
    return "<BRINDLECRESTSETTINGS " + " ".join('a%d="0.5"' % i for i in range(count)) + "/>"


def namespaces_allowed():
    try:
        r = subprocess.run(["unshare", "-rm", "true"], capture_output=True, timeout=10)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class Hostile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.p = lambda *parts: os.path.join(self.dir, *parts)

    def tearDown(self):
        self.tmp.cleanup()

    def assertRefused(self, r, *words):
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertLess(r.returncode, 128, "ended by a signal: " + r.stderr)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
        for w in words:
            self.assertIn(w, r.stderr)

    def leftovers(self, folder):
        return [n for n in os.listdir(folder) if ".partial-" in n]

    # -- crafted saved states -------------------------------------------------

    def test_a_crafted_state_is_refused_at_once_whatever_its_size(self):
        # 40,000 attributes took 47 s to load when each was checked against
        # every earlier one; 900,000 (10 MB) never finished. Refused now, in
        # well under the timeout, as XML and as a host's state block.
        for count in (40000, 900000):
            for form in ("xml", "block"):
                with self.subTest(count=count, form=form):
                    text = crafted_state(count).encode()
                    data = text if form == "xml" else b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"
                    path = self.p("crafted.%s" % form)
                    with open(path, "wb") as f:
                        f.write(data)
                    started = time.monotonic()
                    r = run("render", "-q", "--tail", "0", "--state", path, "-o", self.p("out.wav"), timeout=20)
                    self.assertRefused(r, "crafted." + form)
                    self.assertLess(time.monotonic() - started, 15)
                    self.assertFalse(os.path.exists(self.p("out.wav")))

    # -- a disk that fills up -------------------------------------------------

    def in_small_fs(self, kib, script):
        """Runs a shell script with a tmpfs of `kib` KiB mounted on ./small
        (private to the script); returns its output. $TOOL is the tool and
        $OUT the folder outside the small file system."""
        if not namespaces_allowed():
            self.skipTest("this machine allows no private mount namespace for a small file system")
        os.makedirs(self.p("small"), exist_ok=True)
        wrapped = 'mount -t tmpfs -o size=%dk tmpfs "$OUT/small" || exit 99\ncd "$OUT/small"\n%s' % (kib, script)
        r = subprocess.run(["unshare", "-rm", "sh", "-c", wrapped], capture_output=True, text=True, timeout=300,
                           env=dict(os.environ, TOOL=TOOL, OUT=self.dir))
        self.assertNotEqual(r.returncode, 99, r.stderr)
        return r.stdout

    def test_a_full_disk_fails_the_command_and_keeps_the_old_file(self):
        # Each command writes onto a file system too small for its output; an
        # older good file of the same name is there. The command must fail,
        # say the disk is full, keep the old file byte for byte and leave no
        # temporary. (Before: exit 0 and a truncated file in place of the good one.)
        write_wav(self.p("di.wav"), sine(100000))  # renders to about 300 kB
        cases = [
            ("render", 292, 'cp "$OUT/old" out.wav; "$TOOL" render "$OUT/di.wav" --tail 0 -q -o out.wav'),
            ("plot", 40, 'cp "$OUT/old" out.png; "$TOOL" plot -o out.png'),
            ("plot csv", 4, 'cp "$OUT/old" out.png; "$TOOL" plot -o "$OUT/plot.png" --csv out.png'),
            ("snapshot", 40, 'cp "$OUT/old" out.png; "$TOOL" snapshot -o out.png'),
        ]
        with open(self.p("old"), "wb") as f:
            f.write(b"the good old file " * 40)
        for name, kib, command in cases:
            with self.subTest(name):
                out = self.in_small_fs(kib, command + ' 2>"$OUT/err"; echo "rc=$?"; cat "$OUT/err"; ls -A; '
                                       'cmp -s "$OUT/old" out.* && echo KEPT')
                self.assertRegex(out, r"rc=[12]\b", out)
                self.assertIn("disk is full", out)
                self.assertIn("KEPT", out)
                self.assertNotIn(".partial-", out)

    def test_a_batch_on_a_full_disk_leaves_only_complete_files(self):
        for n in range(3):
            write_wav(self.p("in%d.wav" % n), sine(60000, hz=110 + n))
        r = run("render", "-q", "--tail", "0", self.p("in0.wav"), "-o", self.p("whole.wav"))
        self.assertEqual(r.returncode, 0, r.stderr)
        whole = os.path.getsize(self.p("whole.wav"))
        out = self.in_small_fs(400, 'mkdir b; "$TOOL" render -q -j 1 --tail 0 "$OUT"/in0.wav "$OUT"/in1.wav "$OUT"/in2.wav '
                               '-o b 2>"$OUT/err"; echo "rc=$?"; cat "$OUT/err"; for f in b/* b/.*; do [ -f "$f" ] && '
                               'echo "file $f $(stat -c %s "$f")"; done')
        self.assertIn("rc=1", out)
        self.assertIn("disk is full", out)
        sizes = [int(line.split()[-1]) for line in out.splitlines() if line.startswith("file ")]
        self.assertTrue(all(s == whole for s in sizes), out)
        self.assertLess(len(sizes), 3, out)
        self.assertNotIn(".partial-", out)

    def test_presets_export_on_a_full_disk_fails_and_writes_no_empty_file(self):
        r = run("presets", "--export", self.p("full"))
        self.assertEqual(r.returncode, 0, r.stderr)
        complete = {}
        for root, _, files in os.walk(self.p("full")):
            for f in files:
                complete[os.path.relpath(os.path.join(root, f), self.p("full"))] = os.path.getsize(os.path.join(root, f))
        out = self.in_small_fs(12, '"$TOOL" presets --export x 2>"$OUT/err"; echo "rc=$?"; cat "$OUT/err"; '
                               'find x -type f -printf "file %P %s\\n"')
        self.assertIn("rc=2", out)
        self.assertIn("disk is full", out)
        written = [line.split(" ", 1)[1].rsplit(" ", 1) for line in out.splitlines() if line.startswith("file ")]
        for path, size in written:
            self.assertNotIn(".partial-", path)
            self.assertEqual(int(size), complete[path], path)

    # -- devices, FIFOs and sockets ------------------------------------------

    def test_no_command_writes_into_a_fifo_or_a_device(self):
        os.mkfifo(self.p("fifo"))
        targets = [("fifo", self.p("fifo"))]
        try:
            os.mknod(self.p("null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
            targets.append(("device", self.p("null")))
        except (PermissionError, OSError):
            pass  # no device nodes here: the FIFO rows still run
        commands = [
            ["render", "-q", "--tail", "0", "-o", "{}"],
            ["plot", "-o", "{}.png"],
            ["plot", "-o", self.p("p.png"), "--csv", "{}"],
            ["snapshot", "-o", "{}.png"],
        ]
        for kind, path in targets:
            os.symlink(path, path + ".png")
            for command in commands:
                args = [a.replace("{}", path) for a in command]
                with self.subTest(kind=kind, command=command[0], args=args):
                    r = run(*args, timeout=60)
                    self.assertRefused(r, "not a regular file")
                    mode = os.stat(path).st_mode
                    self.assertTrue(stat.S_ISFIFO(mode) or stat.S_ISCHR(mode))

    def test_presets_export_refuses_a_fifo_in_place_of_a_preset(self):
        r = run("presets", "--export", self.p("x"))
        self.assertEqual(r.returncode, 0, r.stderr)
        victim = self.p("x", "state", sorted(os.listdir(self.p("x", "state")))[0])
        os.unlink(victim)
        os.mkfifo(victim)
        r = run("presets", "--export", self.p("x"), timeout=60)
        self.assertRefused(r, "not a regular file")
        self.assertTrue(stat.S_ISFIFO(os.stat(victim).st_mode))

    def test_a_fifo_given_as_input_is_refused_at_once(self):
        os.mkfifo(self.p("in.wav"))
        for args in (["render", self.p("in.wav")], ["render", "--state", self.p("in.wav")]):
            with self.subTest(args=args):
                r = run(*args, "-q", "-o", self.p("out.wav"), timeout=20)
                self.assertRefused(r, "not a regular file")

    def test_a_signal_ends_the_tool_within_a_second(self):
        # SIGTERM and SIGINT end a long render quickly, with no file and no
        # temporary left.
        write_wav(self.p("di.wav"), sine(4800))
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                out = self.p("long.wav")
                process = subprocess.Popen([TOOL, "render", "-q", "--tail", "600", self.p("di.wav"), "-o", out],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                time.sleep(0.5)
                process.send_signal(sig)
                sent = time.monotonic()
                process.wait(timeout=10)
                self.assertLess(time.monotonic() - sent, 1.5)
                self.assertNotEqual(process.returncode, 0)
                self.assertFalse(os.path.exists(out))
                self.assertEqual(self.leftovers(self.dir), [])
                process.stdout.close()
                process.stderr.close()

    # -- files that change, leftovers, formats --------------------------------

    def test_an_input_cut_short_while_it_is_read_fails_the_render(self):
        path = self.p("take.wav")
        write_wav(path, sine(48000 * 120))
        process = subprocess.Popen([TOOL, "render", "-q", "--block", "64", path, "-o", self.p("out.wav")],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Cut the file once the tool has it open, as a recorder or a sync
        # client rewriting it would.
        fd_dir = "/proc/%d/fd" % process.pid
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                if any(os.path.realpath(os.path.join(fd_dir, fd)) == os.path.realpath(path) for fd in os.listdir(fd_dir)):
                    break
            except OSError:
                pass
            time.sleep(0.01)
        os.truncate(path, 44 + 2 * 48000 * 11)
        _, err = process.communicate(timeout=300)
        self.assertEqual(process.returncode, 2, err)
        self.assertIn("cut short while it was read", err)
        self.assertFalse(os.path.exists(self.p("out.wav")))

    def test_a_temporary_left_by_a_killed_run_is_removed_by_the_next(self):
        dead = subprocess.Popen(["true"])
        dead.wait()
        stale = self.p(".out.wav.partial-%d-0123abcd" % dead.pid)
        alive = self.p(".out.wav.partial-%d-0123abcd" % os.getpid())
        for path in (stale, alive):
            with open(path, "wb") as f:
                f.write(b"\0" * 1000)
        r = run("render", "-q", "--tail", "0", "-o", self.p("out.wav"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(stale))
        self.assertTrue(os.path.exists(alive))  # its run is still going
        self.assertIn("left by an interrupted run", r.stderr)

    def test_inputs_with_impossible_rates_say_so(self):
        for rate in (0, 2 ** 31):
            with self.subTest(rate=rate):
                write_wav(self.p("odd.wav"), sine(1000), rate_field=rate)
                r = run("render", "-q", self.p("odd.wav"), "-o", self.p("out.wav"))
                self.assertRefused(r, "sample rate of %d Hz" % rate)

    def test_rf64_headers_that_lie_are_refused_at_once(self):
        # A few hundred bytes whose chunks claim sizes past the end once kept
        # the audio library busy for minutes; an RF64 file must start with
        # its size table.
        fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16)
        ds64 = b"ds64" + struct.pack("<IQQQI", 28, 0, 0, 0, 0)
        lying_list = b"LIST" + struct.pack("<I", 0x74606064) + b"\xff" * 150
        cases = [
            (b"RF64" + struct.pack("<I", 0x1b4) + b"WAVE" + fmt + lying_list, "size table (ds64)"),
            (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + lying_list, "runs past the end"),
        ]
        for data, words in cases:
            with self.subTest(words):
                with open(self.p("lying.wav"), "wb") as f:
                    f.write(data)
                started = time.monotonic()
                r = run("render", "-q", self.p("lying.wav"), "-o", self.p("out.wav"))
                self.assertRefused(r, words)
                self.assertLess(time.monotonic() - started, 10)

    def test_64_bit_float_input_renders_as_its_32_bit_copy_does(self):
        samples = [float(struct.unpack("<f", struct.pack("<f", v))[0]) for v in sine(24000)]
        write_wav(self.p("f64.wav"), samples, bits=64, fmt_tag=3)
        write_wav(self.p("f32.wav"), samples, bits=32, fmt_tag=3)
        outs = []
        for name in ("f64", "f32"):
            r = run("render", "-q", "--tail", "0.5", self.p(name + ".wav"), "-o", self.p(name + ".out.wav"))
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(self.p(name + ".out.wav"), "rb") as f:
                outs.append(f.read())
        self.assertEqual(outs[0], outs[1])

    # -- numbers and names ----------------------------------------------------

    def test_numbers_are_read_strictly_and_limits_hold(self):
        out = self.p("o.png")
        cases = [
            (["render", "-q", "--set", "cab=0x5", "-o", self.p("o.wav")], "0x5"),
            (["render", "-q", "--preset", "", "-o", self.p("o.wav")], "--preset"),
            (["plot", "--size", "4294967696x300", "-o", out], "--size"),
            (["snapshot", "--control", "amp-knob", "--value", "1e999", "-o", out], "--value"),
            (["snapshot", "--control", "amp-knob", "--size", "4000x4000", "--zoom", "16", "-o", out], "64000 x 64000"),
        ]
        for args, word in cases:
            with self.subTest(args=args):
                r = run(*args, timeout=60)
                self.assertRefused(r, word)
                self.assertFalse(os.path.exists(out))

    def test_a_refused_batch_leaves_no_folder(self):
        write_wav(self.p("a.wav"), sine(4800))
        os.makedirs(self.p("x"))
        write_wav(self.p("x", "a.wav"), sine(4800))
        cases = [
            ["--sweep", "nosuch=1,2"],
            ["--sweep", "cab=2,2"],
            [self.p("a.wav"), self.p("x", "a.wav")],
        ]
        for extra in cases:
            with self.subTest(extra=extra):
                r = run("render", "-q", *extra, "-o", self.p("batch/"))
                self.assertRefused(r)
                self.assertFalse(os.path.exists(self.p("batch")))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
