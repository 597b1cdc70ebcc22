#!/usr/bin/env bash
# Checks the built VST3 and LV2 plug-ins from outside, as hosts' validators
# do: pluginval at strictness 10 on both (its editor tests under a virtual
# display), and Steinberg's VST3 validator on the VST3. Each runs twice:
# with valve oversampling off, and with new instances at 8x.
#
#   tools/validate-plugins.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/. The validators are not part of the
# repository: `pluginval` (Tracktion's plug-in validator, built with LV2
# hosting) and `vst3-validator` (the `validator` program of Steinberg's VST 3
# SDK) are taken from the folder BC_VALIDATORS names, else from PATH; when
# either is missing the check says so and is skipped. Exits non-zero when a
# check fails; every run has a time limit.
set -uo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
plugins="$build/plugin/Brindlecrest_artefacts/Release"

find_tool() # name: the validator's path, from BC_VALIDATORS or PATH
{
    if [ -n "${BC_VALIDATORS:-}" ]; then
        [ -x "$BC_VALIDATORS/$1" ] && echo "$BC_VALIDATORS/$1"
    else
        command -v "$1"
    fi
}
pluginval="$(find_tool pluginval)"
vst3validator="$(find_tool vst3-validator)"
if [ -z "$pluginval" ] || [ -z "$vst3validator" ]; then
    echo "validate-plugins: pluginval and vst3-validator not found (set BC_VALIDATORS to their folder or put them on PATH); skipped" >&2
    exit 0
fi
for p in "$plugins/VST3/Brindlecrest.vst3" "$plugins/LV2/Brindlecrest.lv2"; do
    [ -e "$p" ] || { echo "validate-plugins: $p is missing; build first" >&2; exit 1; }
done

log="$(mktemp -d)"
trap 'rm -rf "$log"' EXIT
status=0

run()
{
    local name="$1"
    shift
    local start=$SECONDS
    if "$@" > "$log/$name.txt" 2>&1; then
        echo "validate-plugins: $name passed ($((SECONDS - start)) s)"
    else
        echo "validate-plugins: $name FAILED; its output:" >&2
        tail -n 60 "$log/$name.txt" >&2
        status=1
    fi
}

# pluginval in a home folder of its own: the framework's LV2 host finds
# bundles only in ~/.lv2 (and the system folders), so the built bundle is
# linked there, and the settings pluginval writes stay out of the user's home.
pluginval_in_own_home() # PLUGIN: a .vst3 bundle, or an .lv2 bundle (validated by its URI)
{
    local home target
    home="$(mktemp -d)"
    mkdir -p "$home/.lv2"
    target="$1"
    case "$1" in
        *.lv2)
            ln -s "$(cd "$1" && pwd)" "$home/.lv2/$(basename "$1")"
            target="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$1/manifest.ttl" | head -n 1)"
            ;;
    esac
    HOME="$home" timeout 900 xvfb-run -a "$pluginval" --strictness-level 10 --timeout-ms 120000 --validate "$target"
    local rc=$?
    rm -rf "$home"
    return $rc
}

# Each with valve oversampling off, then with new instances starting at 8x
# (the setting a saved state carries; BRINDLECREST_VALVE_OVERSAMPLING stands
# in for the state, since a validator only makes new instances).
for factor in 1 8; do
    label=""
    [ "$factor" = 1 ] || label=" (valve oversampling ${factor}x)"
    export BRINDLECREST_VALVE_OVERSAMPLING="$factor"
    run "vst3-validator$label" timeout 900 "$vst3validator" "$plugins/VST3/Brindlecrest.vst3"
    run "pluginval VST3$label" pluginval_in_own_home "$plugins/VST3/Brindlecrest.vst3"
    run "pluginval LV2$label" pluginval_in_own_home "$plugins/LV2/Brindlecrest.lv2"
done
exit $status
