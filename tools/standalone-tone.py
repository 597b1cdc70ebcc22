#!/usr/bin/env python3
"""Checks a recording of the Standalone app playing jack_simple_client's tone:
the tone on the first channel, the app's output on the second. Prints "ok
..." with the levels when the output carries the tone's pitch (the rate /
200: the client plays a 200-sample table) well above everything else and is
not the input passed through, or one line saying what is wrong.

Usage: standalone-tone.py RECORDING.wav [SECONDS]  (the last SECONDS, default 1)
"""
import math
import struct
import sys


def channels(path):
    """The rate and the channels of a WAV file (16-bit, 32-bit or float)."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, fmt = 12, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", blob[pos + 8:pos + 24])
        elif tag == b"data":
            data = blob[pos + 8:pos + 8 + size]
            break
        pos += 8 + size + (size & 1)
    tag, count, rate, _, _, bits = fmt
    if bits == 32 and tag in (3, 0xFFFE):
        values = struct.unpack("<%df" % (len(data) // 4), data)
    elif bits == 32:
        values = [v / 2147483648.0 for v in struct.unpack("<%di" % (len(data) // 4), data)]
    else:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    return rate, [values[c::count] for c in range(count)]


def level(x, rate, hz):
    re = sum(v * math.cos(2 * math.pi * hz * i / rate) for i, v in enumerate(x))
    im = sum(v * math.sin(2 * math.pi * hz * i / rate) for i, v in enumerate(x))
    return 2 * math.hypot(re, im) / len(x)


def db(v):
    return 20 * math.log10(v)


if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help"):
    print(__doc__.strip())
    sys.exit(0 if len(sys.argv) == 2 else 2)
rate, (tone, out) = channels(sys.argv[1])
length = int(rate * float(sys.argv[2] if len(sys.argv) == 3 else 1))
tone, out = tone[-length:], out[-length:]
pitch = rate / 200.0
rms = math.sqrt(sum(v * v for v in out) / len(out))
if rms < 1e-4:
    print("the output is silent at %d Hz (RMS %.2g)" % (rate, rms)); sys.exit()
fundamental = level(out, rate, pitch)
others = max(level(out, rate, pitch * f) for f in (0.42, 0.71, 1.29, 1.67, 2.29, 4.17))
if fundamental < 10 * others:
    print("the output does not carry the %.1f Hz tone (%.3g there, %.3g elsewhere)" % (pitch, fundamental, others)); sys.exit()
difference = math.sqrt(sum((a - b) ** 2 for a, b in zip(tone, out)) / len(out))
if difference < 0.05 * rms:
    print("the output is the input passed through"); sys.exit()
print("ok %.1f Hz at %.1f dBFS, output RMS %.1f dBFS, input RMS %.1f dBFS" % (
    pitch, db(fundamental), db(rms), db(math.sqrt(sum(v * v for v in tone) / len(tone)))))
