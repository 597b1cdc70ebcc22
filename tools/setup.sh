#!/usr/bin/env bash
# The Debian packages each job needs, in layers, and the build folder's
# set-up. Sourced by tools/demo.sh, tools/test.sh and tools/sanitize.sh; each
# installs only its own layers, and only what is missing.
#
#   bash tools/setup.sh [build|test|sanitize]...   install those layers
#                                                  (default: build), then
#                                                  configure build/
#
# build     compiling everything and rendering: the compiler, CMake, the
#           framework and the libraries the plug-ins and the tool link to
# test      the test suite on top: GoogleTest, Google Benchmark, the LV2 and
#           JACK hosts the tests drive, a virtual display and the picture
#           tools, the packaging tools and lintian
# sanitize  the checking build (tools/sanitize.sh): clang, its sanitizer and
#           libFuzzer runtimes, and the symboliser
set -euo pipefail

BC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BC_BUILD="${BC_BUILD:-$BC_ROOT/build}"

BC_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    juce-modules-source
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libasound2-dev libjack-jackd2-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libsamplerate0-dev libebur128-dev libsndfile1-dev
)

BC_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    python3
    liblilv-dev lilv-utils jalv lv2file jackd2
    xvfb xauth x11-apps x11-utils xdotool imagemagick
    # An X settings manager, for the Standalone's desktop scale test.
    xsettingsd
    fonts-urw-base35
    # The Debian package's test: CPack's dependency scan, lintian, man.
    dpkg-dev file lintian man-db
    # What the plug-in validators (found through BC_VALIDATORS) load at run
    # time.
    libflac12 libvorbisenc2 libvorbisfile3 libogg0 libbrotli1 libpng16-16 libjpeg62-turbo
    libasound2 libfreetype6 zlib1g libstdc++6
)

BC_SANITIZE_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

# bc_install_packages [LAYER]...: installs what the layers (build, test,
# sanitize; default build) list and the machine lacks.
bc_install_packages()
{
    local wanted=() layer
    [ $# -gt 0 ] || set -- build
    for layer in "$@"; do
        case "$layer" in
            build) wanted+=("${BC_BUILD_PACKAGES[@]}") ;;
            test) wanted+=("${BC_TEST_PACKAGES[@]}") ;;
            sanitize) wanted+=("${BC_SANITIZE_PACKAGES[@]}") ;;
            *) echo "setup: unknown layer '$layer' (build, test or sanitize)" >&2; return 2 ;;
        esac
    done
    local missing=() p
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "setup: installing ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# bc_configure [-DNAME=VALUE]...: configures the build folder the first
# time; later, only when one of the given settings differs from the one the
# folder has.
bc_configure()
{
    local cache="$BC_BUILD/CMakeCache.txt" arg key value
    if [ -f "$BC_BUILD/build.ninja" ] && [ -f "$cache" ]; then
        for arg in "$@"; do
            case "$arg" in
                -D*=*)
                    key="${arg#-D}"
                    value="${key#*=}"
                    key="${key%%=*}"
                    grep -q "^$key:[A-Z]*=$value\$" "$cache" || {
                        cmake -S "$BC_ROOT" -B "$BC_BUILD" "$@"
                        return
                    }
                    ;;
            esac
        done
        return 0
    fi
    cmake -S "$BC_ROOT" -B "$BC_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}

# bc_configure_for_build: a new build folder without the tests and
# benchmarks, whose libraries the build layer does not install; an existing
# folder (one tools/test.sh set up, say) keeps its settings.
bc_configure_for_build()
{
    [ -f "$BC_BUILD/build.ninja" ] || bc_configure -DBC_BUILD_TESTS=OFF -DBC_BUILD_BENCHMARKS=OFF
}

bc_build()
{
    cmake --build "$BC_BUILD" --parallel "$(nproc)" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        -h|--help)
            awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
            exit 0
            ;;
    esac
    bc_install_packages "$@"
    case " $* " in
        *" test "*|*" sanitize "*) bc_configure ;;
        *) bc_configure_for_build ;;
    esac
fi
