#!/usr/bin/env bash
# Starts the Standalone app under a virtual X display, waits for its window,
# takes a screenshot and checks that the editor is drawn in it and that the
# window is on the screen (its saved place is off it), loads a factory sound
# and picks 8x valve oversampling from the Options menu, then closes the app
# and checks that the sound's settings and the oversampling were kept.
#
#   tools/smoke-standalone.sh BUILD_DIR
#
# BUILD_DIR is a configured and built build folder (the Standalone target
# Brindlecrest_Standalone; the brindlecrest tool too, when present, for a
# comparison with the offscreen drawing of the window). Exits 0 with one
# line on success, non-zero with one line saying what failed. Every wait has
# a time limit, and every process started here is ended whatever happens.
#
# The app runs with a home folder of its own holding a settings file that
# picks no audio device, so neither the machine's sound cards nor earlier
# settings change what it does, and no dialog can wait for an answer.
#
# Needs: xvfb, xauth, x11-utils (xwininfo), imagemagick (import, convert,
# compare).
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="smoke-standalone"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

# ---------------------------------------------------------------------------
# Inside the virtual display: run, look, close. Called by the outer part below
# as: smoke-standalone.sh --inside APP WORK_DIR TOOL
if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    tool="$4"
    export HOME="$work/home"

    "$app" >"$work/app.log" 2>&1 &
    pid=$!
    stop_app()
    {
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    }
    trap stop_app EXIT

    # The window at its full size, within 20 seconds (it is mapped small
    # first and then given the editor's size).
    field() { sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p" <<<"$info" | head -n 1; }
    ww=0
    wh=0
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the app ended before opening its window: $(tail -n 1 "$work/app.log")"
        # The title is set as the window manager's UTF-8 name, which the tree
        # listing shows (xwininfo -name looks at the older property only).
        id="$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Brindlecrest\":" { print $1; exit }')"
        if [ -n "$id" ] && info="$(xwininfo -id "$id" 2>/dev/null)"; then
            ww="$(field 'Width')"
            wh="$(field 'Height')"
            [ "${ww:-0}" -ge 1300 ] && [ "${wh:-0}" -ge 730 ] && break
        fi
        sleep 0.2
    done
    [ -n "${id:-}" ] || fail "no window named Brindlecrest appeared within 20 s"
    [ "${ww:-0}" -ge 1300 ] && [ "${wh:-0}" -ge 730 ] || fail "the window stayed ${ww}x${wh}, smaller than the 1300x730 editor"
    wx="$(field 'Absolute upper-left X')"
    wy="$(field 'Absolute upper-left Y')"
    [ -n "$wx" ] && [ -n "$wy" ] || fail "cannot read the window's position"
    # The saved place is off the 1600x1000 screen: the window is centred.
    [ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le 1600 ] && [ $((wy + wh)) -le 1000 ] \
        || fail "the window is not on the screen: ${ww}x${wh} at $wx,$wy"

    # The editor fills the bottom of the window, inside an equal border.
    border=$(((ww - 1300) / 2))
    ex=$((wx + border))
    ey=$((wy + wh - 730 - border))

    # Reference: the window drawn offscreen by the tool, when it is built.
    reference=""
    if [ -x "$tool" ] && "$tool" snapshot -o "$work/reference.png" >/dev/null 2>&1; then
        reference="$work/reference.png"
    fi

    # Screenshots until the editor shows, within 15 seconds (it may still be
    # painting when the window first appears).
    verdict="no screenshot could be taken"
    deadline=$((SECONDS + 15))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the app ended after opening its window: $(tail -n 1 "$work/app.log")"
        if import -window root "$work/screen.png" 2>/dev/null \
            && convert "$work/screen.png" -crop "1300x730+$ex+$ey" +repage "$work/editor.png" 2>/dev/null; then
            read -r colours deviation < <(convert "$work/editor.png" -format '%k %[fx:standard_deviation]' info: 2>/dev/null)
            colours="${colours:-0}"
            deviation="${deviation:-0}"
            verdict="the editor area looks blank: $colours colours, standard deviation $deviation"
            if [ "$colours" -ge 2000 ] && awk -v d="$deviation" 'BEGIN { exit !(d >= 0.08) }'; then
                verdict=""
                difference=""
                if [ -n "$reference" ]; then
                    # compare prints the normalised RMSE in brackets on stderr.
                    difference="$(compare -metric RMSE "$work/editor.png" "$reference" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')"
                    if ! awk -v e="${difference:-1}" 'BEGIN { exit !(e <= 0.05) }'; then
                        verdict="the editor area differs from the offscreen drawing of the window (RMSE ${difference:-unknown})"
                    fi
                fi
                [ -z "$verdict" ] && break
            fi
        fi
        sleep 0.5
    done
    [ -z "$verdict" ] || fail "$verdict"

    # With no audio device, the app says so and why (on the bar above the
    # editor, and on its standard error); what the sound libraries print on
    # their own stays quiet.
    grep -q "No audio device: no ALSA sound card and no JACK server" "$work/app.log" \
        || fail "the app did not say that and why no audio device is open: $(head -n 1 "$work/app.log")"
    grep -q -i "jack server is not running\|Cannot connect to server" "$work/app.log" \
        && fail "the JACK library's messages reached the terminal: $(head -n 1 "$work/app.log")"

    # A factory sound from the Options menu (in the title bar), by keyboard:
    # the second item opens the sounds, the fourth of which is Classic Crunch.
    xdotool mousemove $((wx + 40)) $((wy + 12)) click 1
    sleep 1
    for k in Down Down Right Down Down Down Return; do
        xdotool key "$k"
        sleep 0.3
    done
    sleep 1
    # Then the valve stages at 8 times the rate: the sixth item opens the
    # factors (off, 2, 4, 8, 16).
    xdotool mousemove $((wx + 40)) $((wy + 12)) click 1
    sleep 1
    for k in Down Down Down Down Down Down Right Down Down Down Return; do
        xdotool key "$k"
        sleep 0.3
    done
    sleep 1
    stop_app
    trap - EXIT
    grep -q '<VALUE name="valveOversampling" val="8"/>' "$HOME/.config/Brindlecrest.settings" \
        || fail "the valve oversampling chosen in the Options menu was not kept in the settings file: $(grep -o "valveOversampling[^/]*" "$HOME/.config/Brindlecrest.settings")"
    # The app keeps the amplifier's settings when it ends: Classic Crunch's
    # cabinet (12 of 1 to 13) and drive channel body gain (0.25).
    python3 "$(dirname "${BASH_SOURCE[0]}")/standalone-state.py" "$HOME/.config/Brindlecrest.settings" \
        | awk '$1 == "cab" { cab = $2 } $1 == "preGainBody2" { body = $2 }
               END { exit !(cab - 11 / 12 < 1e-6 && 11 / 12 - cab < 1e-6 && body - 0.24 / 0.99 < 1e-6 && 0.24 / 0.99 - body < 1e-6) }' \
        || fail "the factory sound was not loaded from the Options menu"
    extra=""
    [ -n "$reference" ] && extra=", RMSE $difference against the offscreen drawing"
    echo "$me: ok: window ${ww}x${wh}, editor area $colours colours, standard deviation $deviation$extra"
    exit 0
fi

# ---------------------------------------------------------------------------
# Outside: check the inputs, prepare a home folder, run the inside part under
# xvfb-run in a process group of its own, and clean up.
bc_harness_start "$@" xwininfo import convert compare xdotool python3

# No audio device at all, the window saved at a place off the screen (a
# display that is no longer connected), input muted by an earlier run (the
# app opens with it live all the same).
cat >"$work/home/.config/Brindlecrest.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName=""/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="1"/>
  <VALUE name="windowX" val="2101"/>
  <VALUE name="windowY" val="0"/>
</PROPERTIES>
EOF

bc_harness_run 60 "${BASH_SOURCE[0]}" --inside "$app" "$work" "$build/brindlecrest"
