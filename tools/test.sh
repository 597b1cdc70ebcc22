#!/usr/bin/env bash
# Sets up a fresh machine with what building and testing need, builds
# everything and runs the whole test suite: every test under CTest, the
# plug-in validators when BC_VALIDATORS names their folder, then the threading
# tests again in a build with ThreadSanitizer (build-tsan/, reused when
# present).
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

bc_install_packages build test
bc_configure -DBC_BUILD_TESTS=ON -DBC_BUILD_BENCHMARKS=ON
bc_build

ctest --test-dir "$BC_BUILD" --output-on-failure --parallel "$(nproc)" --timeout 900

# The built VST3 and LV2 as hosts' validators see them.
bash "$BC_ROOT/tools/validate-plugins.sh" "$BC_BUILD"

# The audio thread against automation, state changes and the reverb builder,
# with every memory access checked for data races.
BC_TSAN_BUILD="${BC_TSAN_BUILD:-$BC_ROOT/build-tsan}"
if [ ! -f "$BC_TSAN_BUILD/build.ninja" ]; then
    cmake -S "$BC_ROOT" -B "$BC_TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBC_SANITIZE=thread -DBC_BUILD_BENCHMARKS=OFF
fi
cmake --build "$BC_TSAN_BUILD" --parallel "$(nproc)" --target bc_plugin_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$BC_TSAN_BUILD" --output-on-failure --parallel "$(nproc)" -R '^(Concurrency|Reactions)\.|^HostBehaviour\.OneReverbChange'
