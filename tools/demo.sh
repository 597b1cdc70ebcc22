#!/usr/bin/env bash
# Sets up a fresh machine with what building and rendering need (no test
# tools), builds the plug-ins and the tool and runs the main job: the
# built-in demo riff played through the amplifier, written to out/demo.wav.
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

bc_install_packages build
bc_configure_for_build
bc_build

mkdir -p "$BC_ROOT/out"
"$BC_BUILD/brindlecrest" render -o "$BC_ROOT/out/demo.wav" --set reverb=0.5
