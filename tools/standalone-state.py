#!/usr/bin/env python3
"""Prints the amplifier's parameter values kept in the Standalone app's
settings file, one "ID VALUE" a line (VALUE normalised, 0 to 1): what the
app's tests read to see which sound it played.

Usage: standalone-state.py SETTINGS_FILE
"""
import re
import sys

if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
    print(__doc__.strip())
    sys.exit(0 if len(sys.argv) == 2 else 2)

text = open(sys.argv[1]).read()
found = re.search(r'filterState" val="([0-9]+)\.([^"]*)"', text)
if not found:
    sys.exit("no amplifier settings in " + sys.argv[1])
size, chars = found.groups()
# The framework's base-64 text of a memory block: little-endian bits, six a
# character, after the byte count.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(chars):
    bits |= table.index(c) << (6 * i)
state = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")[8:].decode(errors="replace")
for key, value in re.findall(r'(\w+)="([^"]*)"', state):
    print(key, value)
