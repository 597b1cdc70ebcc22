#!/usr/bin/env bash
# Stops the JACK server under the running Standalone app, starts it again,
# and checks that the app joins it by itself and plays again:
#
# 1. a JACK server with its dummy driver at 48 kHz, 256-sample blocks; the
#    app under a virtual display, with a settings file naming JACK; a tone
#    source (jack_simple_client) wired to the app's input and a MIDI source
#    (jack_midiseq) to its MIDI input; the output carries the tone;
# 2. the server stopped: the app keeps running, says that the server has gone
#    and does not report a missing input (its device stays open while it
#    waits for the server);
# 3. the server started again under the same name, at 44.1 kHz with
#    512-sample blocks, and the sources restarted right after it: within
#    10 s the app has the same ports as before, with the same connections
#    (the server's own ports and the restarted sources, which it waits for);
# 4. the output carries the tone again, at the new rate: the app has started
#    its amplifier again for the new server's rate and block size;
# 5. the app closes promptly when asked, and its settings file still names
#    JACK's system ports as the device.
#
#   tools/standalone-jack-reconnect-test.sh BUILD_DIR
#
# Exits 0 with one line on success, non-zero with one line saying what failed.
# Every wait has a time limit; every process started here is ended.
#
# Needs: jackd2 (jackd and its example clients), xvfb, xauth, python3.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="standalone-jack-reconnect-test"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    export HOME="$work/home"
    # start_sources : the tone (jack_simple_client: a 200-sample sine table,
    # so its pitch is the rate / 200) and a MIDI loop; sets tone_pid and
    # midi_pid.
    start_sources()
    {
        jack_simple_client >"$work/tone.log" 2>&1 &
        tone_pid=$!
        jack_midiseq bc-midi 24000 0 60 8000 >"$work/midi.log" 2>&1 &
        midi_pid=$!
        pids+=("$tone_pid" "$midi_pid")
    }

    # The app's ports, sorted; its connections as "ours > theirs", sorted.
    our_ports() { jack_lsp 2>/dev/null | grep '^Brindlecrest:' | sort; }
    our_links()
    {
        jack_lsp -c 2>/dev/null | awk '/^[^ \t]/ { port = $0; next } port ~ /^Brindlecrest:/ { sub(/^[ \t]+/, ""); print port " > " $0 }' | sort
    }

    # record SECONDS FILE : the tone and the app's first output.
    record()
    {
        (cd "$work" && timeout 20 jack_rec -f "$2" -d "$1" -b 32 jack_simple_client:output1 Brindlecrest:out_1 >"$work/rec.log" 2>&1) \
            || fail "jack_rec failed: $(tail -n 1 "$work/rec.log")"
    }

    # analyse FILE : "ok ..." when the output carries the tone; what is
    # wrong otherwise.
    analyse() { python3 "$(dirname "${BASH_SOURCE[0]}")/standalone-tone.py" "$1" 0.5; }

    bc_jack_server_start 48000 256
    bc_start_app

    # The app's ports (one input, two outputs, the MIDI input), within 20
    # seconds.
    deadline=$((SECONDS + 20))
    until [ "$(our_ports | grep -c -e ':in_1$' -e ':out_1$' -e ':out_2$' -e ':midi_in$')" -eq 4 ]; do
        kill -0 "$app_pid" 2>/dev/null || fail "the app ended: $(tail -n 1 "$work/app.log")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the app made no JACK ports within 20 s: $(jack_lsp 2>/dev/null | tr '\n' ' ')"
        sleep 0.2
    done
    sleep 1 # the app settles

    start_sources
    deadline=$((SECONDS + 10))
    until [ "$(jack_lsp 2>/dev/null | grep -c -x -e "jack_simple_client:output1" -e "bc-midi:out")" -eq 2 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the sources did not start"
        sleep 0.2
    done
    jack_connect jack_simple_client:output1 Brindlecrest:in_1 || fail "cannot connect the tone to the app's input"
    jack_connect bc-midi:out Brindlecrest:midi_in || fail "cannot connect the MIDI source to the app's MIDI input"
    sleep 1 # the amplifier settles on the tone; the app notes its connections
    ports_before="$(our_ports)"
    links_before="$(our_links)"
    grep -qx "Brindlecrest:in_1 > jack_simple_client:output1" <<<"$links_before" \
        || fail "the tone is not wired to the app's input: $(tr '\n' ' ' <<<"$links_before")"
    record 1 "$work/before.wav"
    verdict="$(analyse "$work/before.wav")"
    [[ "$verdict" == ok* ]] || fail "before the server stopped: ${verdict:-the recording could not be analysed}"

    # The server goes; the sources go with it.
    kill -TERM "$jackd_pid"
    for _ in $(seq 100); do
        kill -0 "$jackd_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$jackd_pid" 2>/dev/null && fail "the JACK server did not stop within 10 s"
    wait "$jackd_pid" 2>/dev/null
    bc_end "$tone_pid" "$midi_pid"
    pids=("$app_pid")
    # Long enough for the notice bar (two checks half a second apart) to say
    # what it has to say.
    sleep 2
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended when the JACK server stopped: $(tail -n 1 "$work/app.log")"
    grep -q "No audio" "$work/app.log" && fail "the app lost its device when the JACK server stopped: $(grep "No audio" "$work/app.log" | head -n 1)"
    grep -q "Brindlecrest: The JACK server has gone" "$work/app.log" \
        || fail "the app did not say that the JACK server has gone: $(grep "^Brindlecrest: " "$work/app.log" | tail -n 1)"

    # Back with other figures; the sources restarted at once, as a session
    # manager would.
    bc_jack_server_up 44100 512
    back_ms=$(($(date +%s%N) / 1000000))
    start_sources
    deadline=$((SECONDS + 10))
    until [ "$(our_ports)" = "$ports_before" ] && [ "$(our_links)" = "$links_before" ]; do
        kill -0 "$app_pid" 2>/dev/null || fail "the app ended when the JACK server came back: $(tail -n 1 "$work/app.log")"
        if [ "$SECONDS" -ge "$deadline" ]; then
            [ "$(our_ports)" = "$ports_before" ] \
                || fail "10 s after the server came back the app's ports are [$(our_ports | tr '\n' ' ')], not [$(tr '\n' ' ' <<<"$ports_before")]"
            fail "10 s after the server came back the app's connections are [$(our_links | tr '\n' ' ')], not [$(tr '\n' ' ' <<<"$links_before")]"
        fi
        sleep 0.2
    done
    rejoined_ms=$(($(date +%s%N) / 1000000 - back_ms))

    sleep 1 # the amplifier settles on the tone
    record 1 "$work/after.wav"
    verdict="$(analyse "$work/after.wav")"
    [[ "$verdict" == ok* ]] || fail "after the server came back: ${verdict:-the recording could not be analysed}"
    grep -q "No audio" "$work/app.log" && fail "the app lost its device: $(grep "No audio" "$work/app.log" | head -n 1)"

    # Closed as a window manager asks an app to quit.
    kill -TERM "$app_pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the app did not close within 5 s after joining the new server"
    settings="$HOME/.config/Brindlecrest.settings"
    setup="$(grep -o '<DEVICESETUP[^>]*' "$settings" 2>/dev/null)"
    grep -q 'deviceType="JACK"' <<<"$setup" && grep -q 'audioInputDeviceName="system"' <<<"$setup" \
        && grep -q 'audioOutputDeviceName="system"' <<<"$setup" \
        || fail "the settings file no longer names JACK's system ports as the device: ${setup:-no device setup}"
    # The sources end while their server is there to let them go.
    bc_end "$tone_pid" "$midi_pid"

    echo "$me: ports and $(wc -l <<<"$links_before") connections (MIDI too) back within $((rejoined_ms / 1000)).$((rejoined_ms % 1000 / 100)) s; ${verdict#ok } at 44.1 kHz, 512-sample blocks; the device kept"
    exit 0
fi

bc_harness_start "$@" jackd jack_wait jack_lsp jack_connect jack_rec jack_simple_client jack_midiseq python3

# JACK as the device type, the server's own ports as the device.
bc_jack_settings

bc_harness_run 80 "${BASH_SOURCE[0]}" --inside "$app" "$work"
