#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks, for every program
# that comes with a desktop entry, what a desktop needs to list and start it:
# the entry and the AppStream metainfo (both through their validators, the
# metainfo's down to its pedantic hints), the screenshots they name, the
# icon in every hicolor size and as SVG, the program with its version record
# and icon, and that the program's libraries resolve from the installed
# layout alone.
#
#   install_layout_test.sh <cmake> <build dir> <version> <screenshot base URL> <docs dir>
#                          <homepage> <design's 32 x 32 PNG> <icon size>...
set -euo pipefail

cmake_command=$1
build_dir=$2
version=$3
screenshot_base=$4
docs_dir=$5
homepage=$6
design_png=$7
icon_sizes=("${@:8}")
[ ${#icon_sizes[@]} -gt 0 ] || { echo "install_layout_test.sh: no icon sizes given" >&2; exit 2; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The value of key $2 in the desktop entry $1.
desktop_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# "WIDTH HEIGHT" of a PNG file; nothing when it is none.
png_size() {
    # PNG signature, then IHDR with width and height (big-endian).
    [ "$(od -An -tx1 -j0 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
    echo "$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ') $(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')"
}

# The icon in every size of the hicolor theme, the 32 x 32 one the design's
# own, and as a scalable SVG.
check_icons() {
    local id=$1 size icon
    for size in "${icon_sizes[@]}"; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        if [ ! -f "$icon" ]; then
            fail "$id: no icon $icon"
        elif [ "$(png_size "$icon")" != "$size $size" ]; then
            fail "$icon is not a $size x $size PNG"
        fi
    done
    icon="$prefix/share/icons/hicolor/32x32/apps/$id.png"
    if [ -f "$icon" ] && ! cmp -s "$icon" "$design_png"; then
        fail "$icon is not the design's $design_png"
    fi
    icon="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
    if [ ! -f "$icon" ]; then
        fail "$id: no icon $icon"
    elif ! grep -q '<svg [^>]*viewBox="0 0 32 32"' "$icon" || [ "$(tail -n 1 "$icon")" != "</svg>" ]; then
        fail "$icon is not an SVG of the design's 32 x 32 grid"
    fi
    # Nothing in a size the theme is not told of.
    for icon in "$prefix"/share/icons/hicolor/*/apps/"$id".*; do
        size=$(basename "$(dirname "$(dirname "$icon")")")
        [ "$size" = scalable ] && continue
        [[ " ${icon_sizes[*]} " == *" ${size%%x*} "* ]] || fail "$icon: size $size is not one of ours"
    done
}

# Every screenshot of the metainfo $1 is a file of the published docs folder,
# of the size the metainfo gives.
check_screenshots() {
    local metainfo=$1 images=0 line url width height file
    while IFS= read -r line; do
        images=$((images + 1))
        url=$(sed -n 's|.*<image[^>]*>\([^<]*\)</image>.*|\1|p' <<<"$line")
        width=$(sed -n 's|.* width="\([0-9]*\)".*|\1|p' <<<"$line")
        height=$(sed -n 's|.* height="\([0-9]*\)".*|\1|p' <<<"$line")
        if [ "${url#"$screenshot_base"}" = "$url" ]; then
            fail "$metainfo: screenshot $url is not under $screenshot_base"
            continue
        fi
        file="$docs_dir/${url#"$screenshot_base"}"
        if [ ! -f "$file" ]; then
            fail "$metainfo: screenshot $url has no file $file"
        elif [ "$(png_size "$file")" != "$width $height" ]; then
            fail "$metainfo: $file is not the ${width} x ${height} PNG the metainfo says"
        fi
    done < <(grep '<image' "$metainfo")
    [ "$images" -gt 0 ] || fail "$metainfo shows no screenshot"
}

check_program() {
    local entry=$1
    local id program icon metainfo
    id=$(basename "$entry" .desktop)

    desktop-file-validate "$entry" || fail "$entry does not validate"
    program=$(desktop_value "$entry" Exec)
    program=${program%% *}
    [ -x "$prefix/bin/$program" ] || fail "$id: Exec=$program is not in bin/"
    [ "$(desktop_value "$entry" Icon)" = "$id" ] || fail "$id: Icon= is not $id"
    [ "$(desktop_value "$entry" StartupNotify)" = true ] || fail "$id: StartupNotify= is not true"
    for key in 'Name\[de\]' Comment 'Comment\[de\]' Keywords 'Keywords\[de\]' StartupWMClass; do
        [ -n "$(desktop_value "$entry" "$key")" ] || fail "$id: no $key="
    done

    check_icons "$id"

    metainfo="$prefix/share/metainfo/$id.metainfo.xml"
    if [ -f "$metainfo" ]; then
        # --strict fails on everything but pedantic hints; those fail here.
        local report
        report=$(appstreamcli validate --pedantic --strict --explain --no-net "$metainfo" 2>&1) ||
            fail "$metainfo does not validate"
        if grep -q '^[EWIP]: ' <<<"$report"; then
            fail "$metainfo has issues"
        fi
        echo "$report"
        grep -q '<p xml:lang="de">' "$metainfo" || fail "$metainfo has no German description"
        check_screenshots "$metainfo"
        grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" ||
            fail "$metainfo does not name the homepage $homepage"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            fail "$metainfo does not launch $id.desktop"
        grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
            fail "$metainfo has no release $version"
    else
        fail "$id: no metainfo $metainfo"
    fi

    [ -x "$prefix/bin/$program" ] || return 0
    readelf -p .version_info "$prefix/bin/$program" | grep "FileVersion=$version" >/dev/null ||
        fail "$program: no version record with FileVersion=$version"
    # MAINICON is the program's one icon: the window's sizes are made from it.
    sections="$(readelf -S "$prefix/bin/$program")"
    grep -F " .mainicon " <<<"$sections" >/dev/null || fail "$program: no .mainicon"
    if grep -F " .windowicon " <<<"$sections" >/dev/null; then
        fail "$program: carries a second icon in .windowicon"
    fi
    # The build tree's RPATH is gone once installed: only the install layout
    # can satisfy the platform libraries now.
    if ldd "$prefix/bin/$program" | grep 'not found'; then
        fail "$program: libraries not found from the installed layout"
    fi
}

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

shopt -s nullglob
entries=("$prefix"/share/applications/*.desktop)
if [ ${#entries[@]} -eq 0 ]; then
    fail "no program installed a desktop entry"
fi
for entry in "${entries[@]}"; do
    check_program "$entry"
done

# Every installed program is listed; none is installed without an entry.
for program in "$prefix"/bin/*; do
    [ ${#entries[@]} -eq 0 ] && break
    grep -qx "Exec=$(basename "$program")\( .*\)\?" "${entries[@]}" ||
        fail "$(basename "$program") is installed without a desktop entry"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in the installed layout" >&2
    exit 1
fi
echo "installed layout of ${#entries[@]} program(s) is complete"
