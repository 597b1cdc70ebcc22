"""32-bit float mono WAV files, read and written by hand for the command-line
tests (the tool writes them with --float)."""

import struct


def read_samples(path):
    """The samples of a mono 32-bit float WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    pos = 12
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if tag == b"data":
            data = blob[pos + 8:pos + 8 + size]
            return struct.unpack("<%df" % (len(data) // 4), data)
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


def read_channels(path):
    """The channels of a 32-bit float WAV file (plain or extensible format),
    each a tuple of samples."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, channels, bits, encoding = 12, 1, 0, 0
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            encoding, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if encoding == 0xFFFE:
                encoding = struct.unpack("<H", body[24:26])[0]
        elif tag == b"data":
            assert encoding == 3 and bits == 32, "%s is not 32-bit float (%d, %d bits)" % (path, encoding, bits)
            values = struct.unpack("<%df" % (len(body) // 4), body)
            return [values[c::channels] for c in range(channels)]
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


def write_samples(path, samples, rate):
    data = b"".join(struct.pack("<f", v) for v in samples)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
