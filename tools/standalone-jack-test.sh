#!/usr/bin/env bash
# Plays a tone into the Standalone app through JACK and checks that the
# amplified tone comes out, as a guitarist's first minute with the app:
#
# 1. a JACK server with its dummy driver (no sound card needed), 48 kHz;
# 2. the app under a virtual display, with a settings file that names JACK
#    as its device type and nothing else, so its input must be live; it
#    registers one JACK input (the amplifier takes one) and two outputs; its
#    window opens whole, at the place its settings keep;
# 3. a tone source (jack_simple_client: 240 Hz on its first output) wired to
#    the app's input, and jack_rec recording the tone and the app's output;
# 4. the recording analysed: the output carries the tone's fundamental well
#    above everything else, at a level a guitar amp gives, and is not the
#    input passed through;
# 5. the app closed by its window manager's request, and its settings file
#    then remembers JACK as the device.
#
#   tools/standalone-jack-test.sh BUILD_DIR
#
# Exits 0 with one line on success, non-zero with one line saying what failed.
# Every wait has a time limit; every process started here is ended.
#
# Needs: jackd2 (jackd and its example clients), xvfb, xauth, python3.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="standalone-jack-test"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    export HOME="$work/home"
    bc_jack_server_start

    bc_start_app

    bc_wait_for_app_ports "$app_pid"
    # One audio input for the one the amplifier takes, two outputs, and no
    # more, once the app has settled.
    sleep 1
    count_ports() # input|output
    {
        bc_app_audio_ports "$1" | wc -l
    }
    [ "$(count_ports input)" -eq 1 ] && [ "$(count_ports output)" -eq 2 ] \
        || fail "the app has $(count_ports input) JACK inputs and $(count_ports output) outputs, not 1 and 2: $(jack_lsp 2>/dev/null | grep '^Brindlecrest:' | tr '\n' ' ')"

    # The window opens whole with a JACK server running too, where its last
    # run left it (the top left corner, on the screen).
    size=""
    deadline=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$deadline" ]; do
        id="$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Brindlecrest\":" { print $1; exit }')"
        if [ -n "$id" ]; then
            size="$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, x, y }')"
            read -r ww wh wx wy <<<"$size"
            [ "${ww:-0}" -ge 1300 ] && [ "${wh:-0}" -ge 730 ] && break
        fi
        sleep 0.2
    done
    read -r ww wh wx wy <<<"${size:-0 0 0 0}"
    [ "${ww:-0}" -ge 1300 ] && [ "${wh:-0}" -ge 730 ] || fail "with JACK running the window stayed ${ww}x${wh}"
    [ "${wx:-1}" -eq 0 ] && [ "${wy:-1}" -eq 0 ] || fail "the window left its saved place on the screen: it is at $wx,$wy"

    # The tone, wired to the app's input alone.
    jack_simple_client >"$work/tone.log" 2>&1 &
    pids+=($!)
    deadline=$((SECONDS + 10))
    until jack_lsp 2>/dev/null | grep -qx "jack_simple_client:output1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the tone source did not start"
        sleep 0.2
    done
    for source in $(jack_lsp -c "$in_port" 2>/dev/null | sed -n 's/^ \{1,\}//p'); do
        jack_disconnect "$source" "$in_port" 2>/dev/null
    done
    jack_connect jack_simple_client:output1 "$in_port" || fail "cannot connect the tone to $in_port"

    sleep 1 # the amplifier settles on the tone
    (cd "$work" && timeout 20 jack_rec -f "$work/take.wav" -d 2 -b 32 jack_simple_client:output1 "$out_port" >"$work/rec.log" 2>&1) \
        || fail "jack_rec failed: $(tail -n 1 "$work/rec.log")"

    verdict="$(python3 "$(dirname "${BASH_SOURCE[0]}")/standalone-tone.py" "$work/take.wav")"
    case "$verdict" in
        ok*) ;;
        *) fail "${verdict:-the recording could not be analysed}" ;;
    esac
    grep -q "No audio" "$work/app.log" && fail "the app reported a missing input with JACK running: $(grep "No audio" "$work/app.log" | head -n 1)"

    # Closed as a window manager asks an app to quit; the settings file keeps
    # the device.
    kill -TERM "$app_pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    settings="$HOME/.config/Brindlecrest.settings"
    grep -q 'deviceType="JACK"' "$settings" 2>/dev/null || fail "the settings file does not remember the JACK device"
    grep -q 'name="filterState"' "$settings" 2>/dev/null || fail "the settings file does not keep the amplifier's settings"
    echo "$me: ${verdict#ok }; settings kept"
    exit 0
fi

bc_harness_start "$@" jackd jack_wait jack_lsp jack_connect jack_disconnect jack_rec jack_simple_client python3 xwininfo

# JACK as the device type, the server's own ports as the device.
bc_jack_settings

bc_harness_run 90 "${BASH_SOURCE[0]}" --inside "$app" "$work"
