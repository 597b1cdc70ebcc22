#!/usr/bin/env bash
# Opens the Standalone app at the desktop's scale, as on a 4K screen at
# 200 %, under a virtual display large enough for it:
#
# 1. with GDK_SCALE=2, the window is twice the size it is at 1x (at least
#    2600 pixels wide and twice the panel and strip high);
# 2. with no GDK_SCALE but an X settings manager (xsettingsd) saying
#    Gdk/WindowScalingFactor 2, the same;
# 3. with neither, the window is its 1x size;
# 4. with the user's zoom at 150 % (the editor's settings file, as its menu
#    writes it), the panel and the strip above it are drawn at 150 %.
#
#   tools/standalone-scale-test.sh BUILD_DIR
#
# Exits 0 with one line on success, non-zero with one line saying what
# failed. Every process started here is ended.
#
# Needs: xvfb, xauth, x11-utils (xwininfo), xsettingsd.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

me="standalone-scale-test"
source "$(dirname "${BASH_SOURCE[0]}")/standalone-harness.sh"

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    work="$3"
    export HOME="$work/home"
    pids=()
    trap 'bc_end "${pids[@]}"' EXIT

    # open_window [VAR=VALUE...] : runs the app with the given environment
    # until its window has its final size; prints "WIDTH HEIGHT".
    open_window()
    {
        env "$@" "$app" >>"$work/app.log" 2>&1 &
        local pid=$! size="" last="" deadline=$((SECONDS + 20))
        pids+=("$pid")
        while [ "$SECONDS" -lt "$deadline" ]; do
            kill -0 "$pid" 2>/dev/null || fail "the app ended: $(tail -n 1 "$work/app.log")"
            local id
            id="$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Brindlecrest\":" { print $1; exit }')"
            if [ -n "$id" ]; then
                size="$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')"
                # The same size twice, half a second apart: the window has settled.
                [ -n "$size" ] && [ "$size" = "$last" ] && break
                last="$size"
            fi
            sleep 0.5
        done
        bc_end "$pid"
        echo "${size:-0 0}"
    }

    read -r w1 h1 < <(open_window)
    [ "$w1" -ge 1300 ] && [ "$w1" -lt 1400 ] && [ "$h1" -ge 770 ] || fail "at 1x the window is ${w1}x${h1}"

    read -r w2 h2 < <(open_window GDK_SCALE=2)
    [ "$w2" -ge 2600 ] && [ "$h2" -ge $((2 * 770)) ] || fail "with GDK_SCALE=2 the window is ${w2}x${h2}, not twice ${w1}x${h1}"

    printf 'Gdk/WindowScalingFactor 2\n' >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
    pids+=($!)
    sleep 1
    read -r w3 h3 < <(open_window)
    [ "$w3" -ge 2600 ] && [ "$h3" -ge $((2 * 770)) ] \
        || fail "with the X settings' window scaling factor at 2 the window is ${w3}x${h3}: $(tail -n 1 "$work/xsettingsd.log")"
    bc_end "${pids[@]}"
    pids=()
    mkdir -p "$HOME/.config/brindlecrest"
    printf 'zoom=150\n' >"$HOME/.config/brindlecrest/editor.settings"
    read -r w4 h4 < <(open_window)
    [ "$w4" -ge 1950 ] && [ "$w4" -lt 1990 ] && [ "$h4" -ge $((3 * 770 / 2)) ] \
        || fail "at a zoom of 150 % the window is ${w4}x${h4}"
    echo "$me: ${w1}x${h1} at 1x, ${w2}x${h2} with GDK_SCALE=2, ${w3}x${h3} with Gdk/WindowScalingFactor 2, ${w4}x${h4} zoomed to 150 %"
    exit 0
fi

bc_harness_start "$@" xwininfo xsettingsd
# The window settings pick no audio device, so that nothing waits for one.
cat >"$work/home/.config/Brindlecrest.settings" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioInputDeviceName="" audioOutputDeviceName=""/>
  </VALUE>
</PROPERTIES>
EOF2
BC_SCREEN=3200x2000x24 bc_harness_run 120 "${BASH_SOURCE[0]}" --inside "$app" "$work"
