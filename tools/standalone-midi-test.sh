#!/usr/bin/env bash
# Switches the Standalone app's sounds and moves a control from a MIDI foot
# controller on JACK, as a guitarist on stage would:
#
# 1. a JACK server with its dummy driver; the app with a settings file that
#    names JACK, maps controller 7 to the main volume (a mapping learnt in an
#    earlier run), and a sounds folder holding one sound of the user's;
# 2. the app's JACK MIDI input (midi_in) gets Program Change 3 (the fourth
#    factory sound, Classic Crunch), then Program Change N, N being the
#    number of factory sounds (the first of the user's), then Program Change
#    3 again and controller 7 at 0;
# 3. the app says which sound each Program Change chose;
# 4. a right click on the volume knob, "Learn MIDI CC", and controller 11:
#    the volume now answers to 11 (and no longer to 7), and controller 11 at
#    127 turns it full up;
# 5. when the app is closed its settings file keeps Classic Crunch's cabinet
#    with the volume full up, and the new mapping.
#
#   tools/standalone-midi-test.sh BUILD_DIR SENDER
#
# SENDER is the test's own JACK MIDI sender (bc_jack_midi_send). Exits 0
# with one line on success, non-zero with one line saying what failed.
#
# Needs: jackd2, xvfb, xauth, xdotool, x11-utils, python3.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="standalone-midi-test"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    send="$4"
    factory_count="$5"
    export HOME="$work/home"
    export XDG_DATA_HOME="$work/data"
    bc_jack_server_start

    bc_start_app
    bc_wait_for_app_ports "$app_pid"
    deadline=$((SECONDS + 10))
    until jack_lsp 2>/dev/null | grep -qx "Brindlecrest:midi_in"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the app has no JACK MIDI input: $(jack_lsp 2>/dev/null | grep '^Brindlecrest:' | tr '\n' ' ')"
        sleep 0.2
    done

    expect() # PROGRAM NAME
    {
        local deadline=$((SECONDS + 5))
        until grep -q "Program Change $1: $2\$" "$work/app.log"; do
            [ "$SECONDS" -lt "$deadline" ] || fail "Program Change $1 did not select $2: $(grep 'Brindlecrest:' "$work/app.log" | tail -n 1)"
            sleep 0.1
        done
    }
    "$send" Brindlecrest:midi_in c0,03 || fail "the MIDI messages could not be sent"
    expect 3 "Classic Crunch"
    "$send" Brindlecrest:midi_in "c0,$(printf '%02x' "$factory_count")" || fail "the MIDI messages could not be sent"
    expect "$factory_count" "My Sound"
    # Program Change 3 again, then the expression pedal down to its heel.
    "$send" Brindlecrest:midi_in c2,03 b2,07,00 || fail "the MIDI messages could not be sent"
    deadline=$((SECONDS + 5))
    until [ "$(grep -c 'Program Change 3: Classic Crunch$' "$work/app.log")" -ge 2 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "a second Program Change 3 did not select Classic Crunch again"
        sleep 0.1
    done
    sleep 0.5

    # The volume knob (1024, 0, 96 x 96 in the amplifier's panel, which fills
    # the bottom of the window inside an equal border) learns controller 11.
    id="$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Brindlecrest\":" { print $1; exit }')"
    [ -n "$id" ] || fail "the app's window did not open"
    read -r ww wh wx wy < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, x, y }')
    border=$(((ww - 1300) / 2))
    xdotool mousemove $((wx + border + 1072)) $((wy + wh - 730 - border + 48)) click 3
    sleep 1
    xdotool key Down
    sleep 0.3
    xdotool key Return
    sleep 0.5
    "$send" Brindlecrest:midi_in b0,0b,40 || fail "the MIDI messages could not be sent"
    deadline=$((SECONDS + 5))
    until grep -q "CC 11 moves volume" "$work/app.log"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the volume knob did not learn controller 11 from its right-click menu"
        sleep 0.1
    done
    "$send" Brindlecrest:midi_in b0,07,00 b0,0b,7f || fail "the MIDI messages could not be sent"
    sleep 0.5

    kill -TERM "$app_pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    settings="$HOME/.config/Brindlecrest.settings"
    values="$(python3 "$(dirname "${BASH_SOURCE[0]}")/standalone-state.py" "$settings")" \
        || fail "the settings file keeps no amplifier settings"
    awk '$1 == "cab" { cab = $2 } $1 == "volume" { volume = $2 }
         END { exit !(cab - 11 / 12 < 1e-6 && 11 / 12 - cab < 1e-6 && volume == 1) }' <<<"$values" \
        || fail "after the MIDI messages the amplifier is not Classic Crunch at full volume: $(grep -E '^(cab|volume) ' <<<"$values" | tr '\n' ' ')"
    grep -q '<VALUE name="midiLearn" val="11=volume"/>' "$settings" \
        || fail "the learnt mapping was not kept: $(grep -o 'midiLearn[^/]*' "$settings")"
    echo "$me: Program Changes chose Classic Crunch and the user's sound; the volume learnt controller 11 from its menu; mapping kept"
    exit 0
fi

bc_harness_start "$1" jackd jack_wait jack_lsp python3 xdotool xwininfo
send="${2:-}"
[ -x "$send" ] || fail "usage: $0 BUILD_DIR SENDER (the test's JACK MIDI sender)"
tool="$build/brindlecrest"
[ -x "$tool" ] || fail "no brindlecrest tool in $build"
factory_count="$("$tool" presets | wc -l)"

# One sound of the user's: the first factory preset's state, under a name
# of its own.
"$tool" presets --export "$work/presets" >/dev/null || fail "the tool could not write the factory presets"
mkdir -p "$work/data/brindlecrest/sounds"
cp "$(ls "$work/presets/state/"*.state | head -n 1)" "$work/data/brindlecrest/sounds/My Sound.state"

bc_jack_settings '<VALUE name="midiLearn" val="7=volume"/>'

bc_harness_run 90 "${BASH_SOURCE[0]}" --inside "$app" "$work" "$send" "$factory_count"
