#!/usr/bin/env bash
# Checks the built VST3 and LV2 plug-ins from outside, as hosts' validators
# do: pluginval at strictness 10 on both (its editor tests under a virtual
# display), and Steinberg's VST3 validator on the VST3.
#
#   tools/validate-plugins.sh [BUILD_DIR] [VALIDATORS_DIR]
#
# BUILD_DIR defaults to build/, VALIDATORS_DIR to ../shared/validators beside
# the project. Exits non-zero when a check fails; every run has a time limit.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
validators="${2:-$root/../shared/validators}"
plugins="$build/plugin/Brindlecrest_artefacts/Release"

if [ ! -x "$validators/pluginval" ] || [ ! -x "$validators/vst3-validator" ]; then
    echo "validate-plugins: no validators in $validators; skipped" >&2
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
    if timeout 900 "$@" > "$log/$name.txt" 2>&1; then
        echo "validate-plugins: $name passed ($((SECONDS - start)) s)"
    else
        echo "validate-plugins: $name FAILED; its output:" >&2
        tail -n 60 "$log/$name.txt" >&2
        status=1
    fi
}

run "vst3-validator" "$validators/vst3-validator" "$plugins/VST3/Brindlecrest.vst3"
run "pluginval VST3" xvfb-run -a "$validators/run-pluginval.sh" "$plugins/VST3/Brindlecrest.vst3" 10
run "pluginval LV2" xvfb-run -a "$validators/run-pluginval.sh" "$plugins/LV2/Brindlecrest.lv2" 10
exit $status
