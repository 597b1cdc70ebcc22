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
    setsid timeout -k 5 "$seconds" xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1600x1000x24" \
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
