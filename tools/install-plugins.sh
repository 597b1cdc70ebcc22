#!/usr/bin/env bash
# Installs the built plug-ins for the current user, where hosts look for
# them, with the factory presets; or removes what it installed.
#
#   tools/install-plugins.sh [--dest DIR] [--build DIR]
#   tools/install-plugins.sh --uninstall [--dest DIR]
#
# Installs ~/.vst3/Brindlecrest.vst3, ~/.lv2/Brindlecrest.lv2 (its presets
# inside) and ~/.vst/Brindlecrest.so, the VST3 presets in
# ~/.vst3/presets/Quorvanex/Brindlecrest, VST2 program files in
# ~/.vst/Brindlecrest-presets and state files in
# ~/.local/share/brindlecrest/presets. --dest DIR uses DIR instead of the home
# folder; --build DIR takes the plug-ins from that build folder (default:
# build/, or BC_BUILD).
#
# What it installs is listed in ~/.local/share/brindlecrest/installed.txt.
# --uninstall removes exactly that: the bundles, and each preset file unless
# it was changed since (a preset saved over a factory one stays), then the
# folders left empty. For a system-wide install use `cmake --install` or the
# Debian package instead (see the README).
set -euo pipefail
case "${1:-}" in
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BC_BUILD:-$root/build}"
dest="$HOME"
uninstall=0

while [ $# -gt 0 ]; do
    case "$1" in
        --dest|--build)
            [ $# -ge 2 ] || { echo "install-plugins: $1 needs a folder" >&2; exit 2; }
            if [ "$1" = "--dest" ]; then dest="$2"; else build="$2"; fi
            shift 2
            ;;
        --uninstall) uninstall=1; shift ;;
        -h|--help) exec "$0" --help ;;
        *) echo "install-plugins: unknown option '$1' (try --help)" >&2; exit 2 ;;
    esac
done

list="$dest/.local/share/brindlecrest/installed.txt"

# Removes FOLDER and its parents up to (not including) STOP while they are
# empty.
remove_empty_folders() # FOLDER STOP
{
    local d="$1"
    while [ "$d" != "$2" ] && [ "$d" != "/" ] && rmdir "$d" 2>/dev/null; do
        d="$(dirname "$d")"
    done
}

if [ "$uninstall" = 1 ]; then
    if [ ! -f "$list" ]; then
        echo "install-plugins: nothing to uninstall ($list does not exist)" >&2
        exit 1
    fi
    status=0
    # Each line: "bundle<TAB>PATH" or "file<TAB>PATH<TAB>SHA256".
    while IFS=$'\t' read -r kind path sum; do
        case "$kind" in
            bundle)
                if [ -e "$path" ]; then
                    rm -rf -- "$path" && echo "removed $path"
                fi
                remove_empty_folders "$(dirname "$path")" "$dest"
                ;;
            file)
                if [ -f "$path" ]; then
                    if [ "$(sha256sum < "$path" | cut -d' ' -f1)" = "$sum" ]; then
                        rm -f -- "$path" && echo "removed $path"
                    else
                        echo "install-plugins: kept $path: it changed since it was installed" >&2
                    fi
                fi
                remove_empty_folders "$(dirname "$path")" "$dest"
                ;;
            *)
                echo "install-plugins: skipped a line of $list it cannot read: $kind" >&2
                status=1
                ;;
        esac
    done < "$list"
    rm -f -- "$list"
    remove_empty_folders "$(dirname "$list")" "$dest"
    exit $status
fi

# A release build's plug-ins, else those of the configuration the folder was
# built with (a checking build names its folder after its own).
artefacts="$build/plugin/Brindlecrest_artefacts/Release"
[ -d "$artefacts" ] || artefacts="$(find "$build/plugin/Brindlecrest_artefacts" -mindepth 2 -maxdepth 2 -type d -name LV2 2>/dev/null | sort | head -n 1 | xargs -r -d '\n' dirname || true)"
if [ -z "$artefacts" ] || [ ! -d "$artefacts/LV2" ]; then
    echo "install-plugins: no built plug-ins in $build (run tools/demo.sh first)" >&2
    exit 1
fi

mkdir -p "$(dirname "$list")"
new_list="$list.new"
# An earlier install's list is kept: what it named and this one does not is
# still removed by --uninstall.
[ -f "$list" ] && cp "$list" "$new_list" || : > "$new_list"

remember() # KIND PATH [SHA256]: the list's line for PATH, replacing an earlier one
{
    awk -F '\t' -v p="$2" '$2 != p' "$new_list" > "$new_list.tmp"
    mv "$new_list.tmp" "$new_list"
    if [ $# -ge 3 ]; then printf '%s\t%s\t%s\n' "$1" "$2" "$3"; else printf '%s\t%s\n' "$1" "$2"; fi >> "$new_list"
}

install_bundle() # source, destination folder
{
    local target
    target="$2/$(basename "$1")"
    mkdir -p "$2"
    rm -rf -- "$target"
    cp -R "$1" "$2/"
    remember bundle "$target"
    echo "installed $target"
}

install_files() # source folder, pattern, destination folder
{
    local f target
    mkdir -p "$3"
    for f in "$1"/$2; do
        [ -e "$f" ] || continue
        target="$3/$(basename "$f")"
        cp "$f" "$target"
        remember file "$target" "$(sha256sum < "$target" | cut -d' ' -f1)"
    done
    echo "installed $3/$2"
}

install_bundle "$artefacts/VST3/Brindlecrest.vst3" "$dest/.vst3"
install_bundle "$artefacts/LV2/Brindlecrest.lv2" "$dest/.lv2"
install_bundle "$artefacts/VST/Brindlecrest.so" "$dest/.vst"

presets="$build/presets"
if [ -d "$presets" ]; then
    install_files "$presets/vst3" "*.vstpreset" "$dest/.vst3/presets/Quorvanex/Brindlecrest"
    install_files "$presets/vst2" "*.fxp" "$dest/.vst/Brindlecrest-presets"
    install_files "$presets/state" "*.state" "$dest/.local/share/brindlecrest/presets"
else
    echo "install-plugins: no presets in $presets; plug-ins installed without them" >&2
fi
mv "$new_list" "$list"
