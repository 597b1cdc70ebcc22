#!/usr/bin/env bash
# Runs one of the README's commands as on a fresh Debian 12 machine and
# times it: a minimal Debian system is made with debootstrap in a scratch
# folder, a clean clone of this repository's HEAD is put in it, and the
# command runs there as root, installing what it needs with apt-get. This
# is how the README's set-up times were measured.
#
#   tools/fresh-machine.sh [--keep DIR] COMMAND...
#
# For example `tools/fresh-machine.sh bash tools/demo.sh`. The system is
# removed afterwards unless --keep DIR names where to make (or reuse) it.
# Needs root, network access to a Debian mirror, and debootstrap (installed
# when missing).
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=""
if [ "${1:-}" = "--keep" ]; then
    [ $# -ge 2 ] || { echo "fresh-machine: --keep needs a folder" >&2; exit 2; }
    keep="$2"
    shift 2
fi
[ $# -ge 1 ] || { echo "fresh-machine: no command given (try --help)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null

system="${keep:-$(mktemp -d /var/tmp/brindlecrest-fresh.XXXXXX)}"
mounted=()
cleanup()
{
    local m
    for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
    [ -n "$keep" ] || rm -rf --one-file-system "$system"
}
trap cleanup EXIT

if [ ! -x "$system/bin/bash" ]; then
    echo "fresh-machine: making a minimal Debian 12 in $system" >&2
    debootstrap --variant=minbase bookworm "$system" http://deb.debian.org/debian >/dev/null
fi
for m in proc sys dev dev/pts dev/shm; do
    mkdir -p "$system/$m"
    mount --bind "/$m" "$system/$m"
    mounted=("$system/$m" "${mounted[@]}")
done
cp /etc/resolv.conf "$system/etc/resolv.conf"

rm -rf "$system/root/brindlecrest"
git clone -q "$root" "$system/root/brindlecrest"

start=$SECONDS
status=0
chroot "$system" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 bash -c 'cd /root/brindlecrest && "$@"' fresh-machine "$@" || status=$?
echo "fresh-machine: '$*' took $((SECONDS - start)) s on a fresh system (exit status $status)" >&2
exit $status
