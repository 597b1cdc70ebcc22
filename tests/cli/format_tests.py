#!/usr/bin/env python3
"""Audio formats in and out: FLAC, AIFF and Ogg Vorbis written by the
extension of the output's name, and FLAC, Ogg, RF64, Wave64 and CAF read.
Lossless formats carry exactly the samples a WAV file does, so renders
through them are byte for byte the same.

Usage: format_tests.py PATH_TO_BRINDLECREST
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=300)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pcm16(n=9600, rate=48000):
    return b"".join(struct.pack("<h", int(9000 * math.sin(2 * math.pi * 110 * i / rate))) for i in range(n))


def fmt16(rate=48000):
    return struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)


def wav(data):
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt16() + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(data):
    ds64 = struct.pack("<QQQI", 4 + 36 + 24 + 8 + len(data), len(data), len(data) // 2, 0)
    body = (b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64 + b"fmt " + struct.pack("<I", 16) + fmt16()
            + b"data" + struct.pack("<I", 0xFFFFFFFF) + data)
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body


def w64(data):
    def guid(tag):
        return tag + bytes([0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A])
    riff = b"riff" + bytes([0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00])
    fmt = guid(b"fmt ") + struct.pack("<Q", 24 + 16) + fmt16()
    pad = b"\0" * ((8 - len(data) % 8) % 8)
    chunk = guid(b"data") + struct.pack("<Q", 24 + len(data)) + data + pad
    body = guid(b"wave") + fmt + chunk
    return riff + struct.pack("<Q", 24 + len(body)) + body


def caf(data):
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    big = struct.pack(">%dh" % len(samples), *samples)
    desc = struct.pack(">dIIIIII", 48000.0, int.from_bytes(b"lpcm", "big"), 0, 2, 1, 1, 16)
    return (b"caff" + struct.pack(">HH", 1, 0) + b"desc" + struct.pack(">q", len(desc)) + desc
            + b"data" + struct.pack(">q", 4 + len(big)) + struct.pack(">I", 0) + big)


def wav_chunks(data):
    """The chunks of a RIFF/WAVE file by id."""
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    chunks, pos = {}, 12
    while pos + 8 <= len(data):
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunks[data[pos:pos + 4]] = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return chunks


class Formats(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.p = lambda *parts: os.path.join(self.tmp.name, *parts)

    def tearDown(self):
        self.tmp.cleanup()

    def render(self, source, out, *extra):
        r = run("render", "-q", "--tail", "0.2", *([source] if source else []), "-o", out, *extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        return read(out)

    def test_lossless_outputs_carry_the_wav_samples(self):
        # The demo riff written as WAV, FLAC and AIFF, then each played back
        # through the amplifier: the same output bytes.
        self.render(None, self.p("d.wav"))
        reference = self.render(self.p("d.wav"), self.p("ref.wav"))
        for extension, magic in ((".flac", b"fLaC"), (".aiff", b"FORM")):
            with self.subTest(extension):
                first = self.render(None, self.p("d" + extension))
                self.assertEqual(first[:4], magic)
                self.assertEqual(self.render(self.p("d" + extension), self.p("again.wav")), reference)

    def test_other_containers_read_as_their_wav(self):
        data = pcm16()
        with open(self.p("in.wav"), "wb") as f:
            f.write(wav(data))
        reference = self.render(self.p("in.wav"), self.p("ref.wav"))
        for name, make in (("rf64", rf64), ("w64", w64), ("caf", caf)):
            with self.subTest(name):
                with open(self.p("in." + name), "wb") as f:
                    f.write(make(data))
                self.assertEqual(self.render(self.p("in." + name), self.p("out.wav")), reference)

    def test_ogg_is_written_and_read(self):
        ogg = self.render(None, self.p("d.ogg"))
        self.assertEqual(ogg[:4], b"OggS")
        self.render(self.p("d.ogg"), self.p("from-ogg.wav"))

    def test_float_wav_has_the_complete_header(self):
        # A float WAV is not PCM: its format chunk carries the extension size
        # and a "fact" chunk gives the sample count. The samples are the
        # render's own floats, unscaled: within 24-bit rounding of the 24-bit
        # render of the same sound.
        chunks = wav_chunks(self.render(None, self.p("f.wav"), "--float"))
        tag, channels, rate, _, align, bits, extension = struct.unpack("<HHIIHHH", chunks[b"fmt "])
        self.assertEqual((tag, channels, rate, align, bits, extension), (3, 1, 48000, 4, 32, 0))
        frames = len(chunks[b"data"]) // 4
        self.assertEqual(struct.unpack("<I", chunks[b"fact"]), (frames,))
        floats = struct.unpack("<%df" % frames, chunks[b"data"])
        ints = wav_chunks(self.render(None, self.p("i.wav")))[b"data"]
        self.assertEqual(len(ints), 3 * frames)
        worst = max(abs(f - int.from_bytes(ints[3 * i:3 * i + 3], "little", signed=True) / 8388608.0)
                    for i, f in enumerate(floats))
        self.assertLess(worst, 1.01 / 8388608.0)
        self.assertGreater(max(map(abs, floats)), 0.05)

    def test_formats_the_tool_does_not_write_are_refused(self):
        for args, words in ((["-o", self.p("x.mp3")], ".wav, .flac, .aiff and .ogg"),
                            (["-o", self.p("x.flac"), "--float"], "--float needs a .wav or .aiff")):
            with self.subTest(args=args):
                r = run("render", "-q", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertFalse(os.path.exists(args[1]))
                self.assertEqual([n for n in os.listdir(self.tmp.name) if ".partial-" in n], [])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
