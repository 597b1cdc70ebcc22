#!/usr/bin/env bash
# Builds the half-band filter generator and runs it.
#
#   tools/tablegen/halfband.sh [OUTDIR]
#
# Writes the valve oversampling stages' half-band low-passes as
# OUTDIR/halfband_filters.cpp (default: the tables/ folder of this checkout)
# and prints each stage's length and rejection. Under a minute.
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/tables}"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# No -ffast-math and no contraction, so that the output does not depend on
# the machine's fused multiply-add.
"${CXX:-g++}" -std=c++17 -O2 -ffp-contract=off -fno-fast-math -o "$work/halfband" "$here/halfband.cpp"
"$work/halfband" "$out"
