# The outer half of the Standalone app's tests (sourced by
# tools/smoke-standalone.sh and tools/standalone-jack-test.sh): finds the app
# in a build folder, makes a scratch folder that is removed however the test
# ends, and runs the test's inside half under a virtual display, in a process
# group of its own with a time limit, so that nothing it starts outlives it.
#
# The sourcing script sets `me` first; both halves of a test source this.
# Run on its own, it only prints this text.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    awk 'NR > 0 && /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
    exit 0
fi

# fail MESSAGE... : says what failed, as `me: MESSAGE`, and exits 1.
fail()
{
    echo "$me: $*" >&2
    exit 1
}

# bc_harness_start BUILD_DIR TOOL... : sets `app`, `build` and `work`; every
# TOOL must be on the PATH.
bc_harness_start()
{
    [ $# -ge 1 ] || fail "usage: $0 BUILD_DIR"
    build="$(cd "$1" 2>/dev/null && pwd)" || fail "no build folder '$1'"
    shift
    # Release builds put it under Release/, checking builds under their own
    # configuration's name.
    app="$build/plugin/Brindlecrest_artefacts/Release/Standalone/Brindlecrest"
    [ -x "$app" ] || app="$(find "$build/plugin/Brindlecrest_artefacts" -path '*Standalone/Brindlecrest' -type f -perm -u+x 2>/dev/null | head -n 1)"
    [ -n "$app" ] && [ -x "$app" ] || fail "no Standalone app in $build (build the target Brindlecrest_Standalone)"
    local t
    for t in xvfb-run Xvfb xauth setsid timeout "$@"; do
        command -v "$t" >/dev/null || fail "'$t' is missing (tools/setup.sh installs it)"
    done

    work="$(mktemp -d "${TMPDIR:-/tmp}/bc-$me.XXXXXX")" || fail "cannot make a temporary folder"
    bc_harness_group=""
    trap bc_harness_cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$work/home/.config"
}

bc_harness_cleanup()
{
    if [ -n "${bc_harness_group:-}" ]; then
        kill -TERM -- "-$bc_harness_group" 2>/dev/null
        sleep 0.2
        kill -KILL -- "-$bc_harness_group" 2>/dev/null
    fi
    rm -rf "$work"
}

# bc_harness_run SECONDS SCRIPT ARGS... : runs `bash SCRIPT --inside ARGS...`
# under the virtual display and exits with its status (1: the inside half
# has said what failed).
bc_harness_run()
{
    local seconds="$1"
    shift
    # BC_SCREEN sets the virtual screen's size (default 1600x1000x24).
    setsid timeout -k 5 "$seconds" xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 ${BC_SCREEN:-1600x1000x24}" \
        bash "$@" </dev/null &
    bc_harness_group=$!
    wait "$bc_harness_group"
    local status=$?
    bc_harness_group=""
    case $status in
        0 | 1) ;;
        124) fail "timed out after $seconds s" ;;
        *) fail "the virtual display or the app failed (exit $status): $(tail -n 1 "$work/xvfb.log" 2>/dev/null)" ;;
    esac
    exit $status
}

# bc_jack_server_start [RATE BLOCK] : (inside half) starts a JACK server
# with the dummy driver (48 kHz and 256-sample blocks unless given), under
# one server name for every run, and sets `pids` (the processes to end),
# `jackd_pid` and a cleanup that ends them all on exit. The JACK tests take
# the server one at a time (CTest's resource lock).
bc_jack_server_start()
{
    export JACK_NO_AUDIO_RESERVATION=1
    # One server name for every run: a server that died without cleaning up
    # leaves its entry in JACK's registry, which only a server of the same
    # name reclaims (the registry holds eight).
    export JACK_DEFAULT_SERVER="brindlecrest-test"
    # A server of an earlier run that is still going down is waited for,
    # then ended.
    for _ in $(seq 50); do
        pgrep -f "jackd -n $JACK_DEFAULT_SERVER " >/dev/null || break
        sleep 0.1
    done
    pkill -KILL -f "jackd -n $JACK_DEFAULT_SERVER " 2>/dev/null
    if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
        # No JACK server runs on this machine: whatever the registry still
        # lists is stale.
        rm -f /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_*_[0-9]*_[0-9]* /dev/shm/jack_sem.* \
            /dev/shm/jack_db-* 2>/dev/null
    fi
    pids=()
    trap 'bc_end "${pids[@]}"' EXIT
    bc_jack_server_up "${1:-48000}" "${2:-256}"
}

# bc_end PID... : asks each to end, waits up to 3 s, then ends it by force.
bc_end()
{
    local p
    for p in "$@"; do kill -TERM "$p" 2>/dev/null; done
    for _ in $(seq 30); do
        local alive=0
        for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" -eq 0 ] && break
        sleep 0.1
    done
    for p in "$@"; do kill -KILL "$p" 2>/dev/null; done
}

# bc_jack_server_up RATE BLOCK : (again) starts the server that
# bc_jack_server_start named; sets `jackd_pid` and adds it to `pids`. A
# server of the same name going down as this one starts makes it refuse; it
# is tried again for a few seconds.
bc_jack_server_up()
{
    local started=0
    for _ in 1 2 3 4 5; do
        jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$1" -p "$2" -C 2 -P 2 >"$work/jackd.log" 2>&1 &
        jackd_pid=$!
        if timeout 5 jack_wait -w >/dev/null 2>&1 && kill -0 "$jackd_pid" 2>/dev/null; then
            started=1
            break
        fi
        bc_end "$jackd_pid"
        wait "$jackd_pid" 2>/dev/null
        sleep 1
    done
    pids+=("$jackd_pid")
    [ "$started" -eq 1 ] \
        || fail "the JACK server did not start: $(grep -v -i -e copyright -e warranty -e 'free software' -e COPYING -e jackdmp "$work/jackd.log" | head -n 2 | tr '\n' ' ')"
}

# bc_jack_settings [XML...] : (outer half) a settings file for the app that
# names JACK (the server's own ports) as its device and the top left corner
# as the window's place, with each XML line (a <VALUE .../>) added.
bc_jack_settings()
{
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
        printf '  <VALUE name="audioSetup">\n'
        printf '    <DEVICESETUP deviceType="JACK" audioInputDeviceName="system" audioOutputDeviceName="system"/>\n'
        printf '  </VALUE>\n  <VALUE name="windowX" val="0"/>\n  <VALUE name="windowY" val="0"/>\n'
        local line
        for line in "$@"; do printf '  %s\n' "$line"; done
        printf '</PROPERTIES>\n'
    } >"$work/home/.config/Brindlecrest.settings"
}

# bc_start_app : (inside half) starts the app, its output in $work/app.log;
# sets `app_pid` and adds it to `pids`.
bc_start_app()
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
}

# bc_app_audio_ports input|output : the app's JACK audio ports of that
# direction, one full name a line, in JACK's order (its MIDI input is left
# out).
bc_app_audio_ports()
{
    jack_lsp -p -t 2>/dev/null | awk -v kind="$1" '
        function flush() { if (name ~ /^Brindlecrest:/ && props ~ kind && type ~ /audio/) print name }
        /^[^ \t]/ { flush(); name = $0; props = ""; type = ""; next }
        /properties:/ { props = $0; next }
        { type = $0 }
        END { flush() }'
}

# bc_wait_for_app_ports APP_PID : (inside half) waits up to 20 s for the
# app's JACK ports and sets `in_port` and `out_port` (its first of each).
bc_wait_for_app_ports()
{
    in_port=""
    out_port=""
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$1" 2>/dev/null || fail "the app ended: $(tail -n 1 "$work/app.log")"
        in_port="$(bc_app_audio_ports input | head -n 1)"
        out_port="$(bc_app_audio_ports output | head -n 1)"
        [ -n "$in_port" ] && [ -n "$out_port" ] && break
        sleep 0.2
    done
    [ -n "$in_port" ] && [ -n "$out_port" ] || fail "the app made no JACK input and output ports within 20 s: $(jack_lsp 2>/dev/null | tr '\n' ' ')"
}
