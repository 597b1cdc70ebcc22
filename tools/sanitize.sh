#!/usr/bin/env bash
# The checking build: everything compiled by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (reused when present), the whole
# test suite run there once, then each fuzz target (the state's reader, the
# whole processor restoring a state, the audio-file reader) run for a short
# fixed time from its seed corpus (BC_FUZZ_SECONDS, 60 by default).
#
# Findings inside the framework that are not ours are suppressed, each with
# its evidence, in tools/sanitizers/; our own code has no suppression.
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

bc_install_packages build test sanitize

# Set before the build too: the LV2 manifest is written by running the
# sanitized plug-in.
supp="$BC_ROOT/tools/sanitizers"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

BC_ASAN_BUILD="${BC_ASAN_BUILD:-$BC_ROOT/build-asan}"
BC_FUZZ_SECONDS="${BC_FUZZ_SECONDS:-60}"
if [ ! -f "$BC_ASAN_BUILD/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$BC_ROOT" -B "$BC_ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBC_SANITIZE="address;undefined" -DBC_BUILD_BENCHMARKS=OFF -DBC_BUILD_FUZZERS=ON
fi
cmake --build "$BC_ASAN_BUILD" --parallel "$(nproc)"

# The whole suite. The real-time allocation probe skips itself here (it
# cannot see through the sanitizer's allocator) and says so.
ctest --test-dir "$BC_ASAN_BUILD" --output-on-failure --parallel "$(nproc)" --timeout 1800

# Each fuzz target from its seed corpus; new inputs go to a scratch folder,
# so the committed corpus stays as it is. The state's reader alone takes
# inputs up to 256 kB (a crowded state is large) and must answer each within
# two seconds; the whole processor and the audio reader take the default size.
fuzz() {
    local target="$1" corpus="$2"
    shift 2
    local work
    work="$(mktemp -d)"
    "$BC_ASAN_BUILD/fuzz/bc_fuzz_$target" -max_total_time="$BC_FUZZ_SECONDS" -rss_limit_mb=3072 \
        -print_final_stats=1 "$@" "$work" "$BC_ROOT/fuzz/corpus/$corpus"
    rm -rf "$work"
}
fuzz state_reader state -max_len=262144 -timeout=2
fuzz state state -timeout=20
fuzz audio audio -timeout=20
