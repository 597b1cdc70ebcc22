#!/usr/bin/env bash
# Records a take in the Standalone app through JACK and plays it again
# through the command-line tool, as a guitarist re-amping a take would:
#
# 1. a JACK server with its dummy driver (48 kHz, blocks of 256) and
#    jack_metro (a 440 Hz click, twice a second) wired to the app's input;
# 2. the app under a virtual display, with a takes folder of its own, a
#    factory sound picked, and the noise gate off;
# 3. Ctrl+R starts a take; while it runs its files are already readable;
#    after three seconds Ctrl+R stops it;
# 4. NAME-di.wav, NAME-amp.wav, NAME.state and NAME.txt are there, and
#    `brindlecrest render NAME-di.wav --state NAME.state --block 256` gives
#    NAME-amp.wav back within -80 dB of its peak after the first 200 ms.
#
#   tools/standalone-take-test.sh BUILD_DIR
#
# Exits 0 with one line (the difference measured) on success, non-zero with
# one line saying what failed. Every process started here is ended.
#
# Needs: jackd2, xvfb, xauth, xdotool, x11-utils, python3.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="standalone-take-test"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    tool="$4"
    export HOME="$work/home"
    bc_jack_server_start

    bc_start_app
    bc_wait_for_app_ports "$app_pid"

    jack_metro -b 120 -f 440 -A 0.5 -D 40 -n metro >"$work/metro.log" 2>&1 &
    pids+=($!)
    deadline=$((SECONDS + 10))
    until jack_lsp 2>/dev/null | grep -qx "metro:120_bpm"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "jack_metro did not start: $(tail -n 1 "$work/metro.log")"
        sleep 0.2
    done
    for source in $(jack_lsp -c "$in_port" 2>/dev/null | sed -n 's/^ \{1,\}//p'); do
        jack_disconnect "$source" "$in_port" 2>/dev/null
    done
    jack_connect metro:120_bpm "$in_port" || fail "cannot connect the metronome to $in_port"

    # The window, and the keyboard's focus in it: a click on the strip.
    id=""
    deadline=$((SECONDS + 10))
    while [ -z "$id" ] && [ "$SECONDS" -lt "$deadline" ]; do
        id="$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Brindlecrest\":" { print $1; exit }')"
        sleep 0.2
    done
    [ -n "$id" ] || fail "the app's window did not open"
    sleep 1
    xdotool mousemove 300 40 click 1
    sleep 0.5

    takes="$work/takes"
    xdotool key ctrl+r
    deadline=$((SECONDS + 10))
    di=""
    until [ -n "$di" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "Ctrl+R started no take: $(grep Brindlecrest: "$work/app.log" | tail -n 1)"
        di="$(ls "$takes"/*-di.wav 2>/dev/null | head -n 1)"
        sleep 0.2
    done
    sleep 1.5
    # While the take runs, what is on disk is already a whole file.
    python3 "$work/check.py" running "$di" || fail "a running take's file is not readable"
    sleep 1.5
    xdotool key ctrl+r
    name="${di%-di.wav}"
    deadline=$((SECONDS + 10))
    until grep -q "take kept" "$work/app.log"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "Ctrl+R did not stop the take: $(grep Brindlecrest: "$work/app.log" | tail -n 1)"
        sleep 0.2
    done
    for f in "$name-amp.wav" "$name.state" "$name.txt"; do
        [ -s "$f" ] || fail "the take has no $(basename "$f")"
    done
    grep -q "^block 256" "$name.txt" || fail "$(basename "$name").txt does not give the block length: $(tr '\n' ' ' <"$name.txt")"
    grep -q "^rate 48000" "$name.txt" || fail "$(basename "$name").txt does not give the rate: $(tr '\n' ' ' <"$name.txt")"

    "$tool" render "$di" --state "$name.state" --block 256 --float --tail 0 -q -o "$work/reamp.wav" >"$work/render.log" 2>&1 \
        || fail "the tool did not re-amp the take: $(tail -n 1 "$work/render.log")"
    verdict="$(python3 "$work/check.py" compare "$name-amp.wav" "$work/reamp.wav")"
    case "$verdict" in
        ok*) ;;
        *) fail "${verdict:-the take could not be compared}" ;;
    esac
    echo "$me: ${verdict#ok }"
    exit 0
fi

bc_harness_start "$@" jackd jack_wait jack_lsp jack_connect jack_disconnect jack_metro python3 xwininfo xdotool
tool="$build/brindlecrest"
[ -x "$tool" ] || fail "no brindlecrest tool in $build"

bc_jack_settings "<VALUE name=\"takesFolder\" val=\"$work/takes\"/>"

cat >"$work/check.py" <<'EOF2'
import struct, sys

def read(path):
    """A float WAV, read by hand: its channels, its rate."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise SystemExit("not a WAV file: " + path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", blob[pos + 8:pos + 24])
        elif tag == b"data":
            data = blob[pos + 8:pos + 8 + size]
            if len(data) != size:
                raise SystemExit("the data chunk says %d bytes, the file holds %d" % (size, len(data)))
            break
        pos += 8 + size + (size & 1)
    tag, count, rate, _, _, bits = fmt
    if bits != 32 or tag not in (3, 0xFFFE):
        raise SystemExit("not 32-bit float: " + path)
    values = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    return [values[c::count] for c in range(count)], rate

if sys.argv[1] == "running":
    channels, rate = read(sys.argv[2])
    if len(channels[0]) < rate // 2:
        raise SystemExit("a running take holds only %d samples" % len(channels[0]))
    sys.exit(0)

amp, rate = read(sys.argv[2])
reamp, _ = read(sys.argv[3])
skip = rate // 5
n = min(len(amp[0]), len(reamp[0]))
if n < skip + rate:
    print("the take is too short to compare (%d samples)" % n); sys.exit()
peak = max(max(abs(v) for v in c[skip:n]) for c in amp)
if peak < 1e-4:
    print("the take's amplified sound is silent"); sys.exit()
worst = max(max(abs(a - b) for a, b in zip(ca[skip:n], cb[skip:n])) for ca, cb in zip(amp, reamp))
import math
db = 20 * math.log10(worst / peak) if worst > 0 else float("-inf")
if db > -80:
    print("the re-amped take differs from the recorded one by %.1f dB of its peak after 200 ms" % db); sys.exit()
print("ok a %.1f s take re-amped by the tool: largest difference %s dB of its peak after 200 ms" % (
    n / rate, "-inf" if worst == 0 else "%.1f" % db))
EOF2

bc_harness_run 90 "${BASH_SOURCE[0]}" --inside "$app" "$work" "$tool"
