#!/usr/bin/env bash
# Measures what the Standalone app's window costs while nothing happens: the
# app under a virtual display with no audio device, its CPU time over 20
# seconds after it has settled, as a percentage of one core, at 100 % and at
# 200 % (GDK_SCALE=2). It measures and prints; it never passes or fails.
#
#   bench/standalone-idle.sh BUILD_DIR [SECONDS]
#
# Needs: xvfb, xauth.
set -uo pipefail
case "${1:-}" in
    -h|--help|"") awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
build="$(cd "$1" && pwd)" || exit 2
seconds="${2:-20}"
app="$build/plugin/Brindlecrest_artefacts/Release/Standalone/Brindlecrest"
[ -x "$app" ] || { echo "no Standalone app in $build" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'EOF2'
app="$1"; work="$2"; seconds="$3"; shift 3
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
for scale in 1 2; do
    mkdir -p "$work/home$scale/.config"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP deviceType="ALSA" audioInputDeviceName="" audioOutputDeviceName=""/></VALUE></PROPERTIES>\n' \
        >"$work/home$scale/.config/Brindlecrest.settings"
    HOME="$work/home$scale" GDK_SCALE=$scale "$app" >/dev/null 2>&1 &
    pid=$!
    sleep 8
    a=$(ticks $pid); sleep "$seconds"; b=$(ticks $pid)
    kill $pid; wait $pid 2>/dev/null
    awk -v t=$((b - a)) -v s="$seconds" -v hz="$(getconf CLK_TCK)" -v z=$scale \
        'BEGIN { printf "Standalone window idle at %d00 %%: %.2f %% of a core\n", z, 100 * t / hz / s }'
done
EOF2
xvfb-run -a -s "-screen 0 3200x2000x24" bash "$work/inside.sh" "$app" "$work" "$seconds"
