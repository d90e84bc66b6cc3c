#!/usr/bin/env bash
# Builds the Debian package from a built tree into a scratch folder and checks
# it as a user's machine would meet it: the control fields and the Depends line
# that dpkg-shlibdeps made, the exact list of files, lintian --pedantic, and,
# unpacked into a scratch root, that no RUNPATH there has an empty entry, that
# both programs find every library of their own inside that root and that they
# show their window.
#
#   deb_package_test.sh <cpack> <build dir> <version> <platform libdir> <with-xvfb> <runpath test>
set -euo pipefail

if [ $# -ne 6 ]; then
    echo "usage: deb_package_test.sh <cpack> <build dir> <version> <platform libdir> <with-xvfb>" \
         "<runpath test>" >&2
    exit 2
fi
cpack_command=$1
build_dir=$2
version=$3
platform_libdir=$4
with_xvfb=$5
runpath_test=$6

for tool in dpkg-deb dpkg-query dpkg-shlibdeps readelf ldd xdotool lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (run scripts/setup)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The packages of a Depends value, one a line, without versions; "a | b" gives both.
depends_names() {
    tr ',|' '\n\n' <<<"$1" | sed -e 's/(.*)//' -e 's/:.*//' -e 's/[[:space:]]//g' | sed '/^$/d' | sort -u
}

# The package that owns the installed file $1, trying the other spelling of a
# merged /usr path too.
owning_package() {
    local path=$1 candidate
    for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
        dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | sed 's/[:,].*//' && return 0
    done
    return 1
}

# --- Build the package ----------------------------------------------------------

arch=$(dpkg --print-architecture)
if ! "$cpack_command" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack could not build the package from $build_dir" >&2
    exit 1
fi
deb="$scratch/out/swivlet_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack made no $(basename "$deb"); it made: $(cd "$scratch/out" && ls ./*.deb 2>/dev/null)" >&2
    exit 1
fi

# --- Control fields ----------------------------------------------------------------

field() {
    dpkg-deb --field "$deb" "$1"
}
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb cannot read the control part of $deb"
[ "$(field Package)" = swivlet ] || fail "Package is '$(field Package)', not swivlet"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = x11 ] || fail "Section is '$(field Section)', not x11"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)', not optional"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
for program in Swivlet Capsotta; do
    grep -q "$program" <<<"$description" || fail "the description does not mention $program"
done

depends=$(field Depends)
echo "Depends: $depends"
mapfile -t depended < <(depends_names "$depends")
if [ ${#depended[@]} -eq 0 ]; then
    fail "the package has no Depends: dpkg-shlibdeps did not run or found nothing"
fi
for package in libc6 libstdc++6 libcairo2 libxcb1 libfontconfig1 libfreetype6; do
    printf '%s\n' "${depended[@]}" | grep -qx "$package" || fail "Depends does not name $package"
done
for package in "${depended[@]}"; do
    # Every package named comes from this machine's libraries, so each is installed here.
    [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
        fail "Depends names $package, which is no installed package"
    [[ "$package" != *swivlet* && "$package" != *platform* ]] ||
        fail "Depends names $package: the platform libraries are inside the package"
done

# A recommended package need not be installed here, but it must be one that
# dpkg or apt knows.
mapfile -t recommended < <(depends_names "$(field Recommends)")
for package in "${recommended[@]}"; do
    dpkg-query -W "$package" >/dev/null 2>&1 || apt-cache show "$package" >/dev/null 2>&1 ||
        fail "Recommends names $package, which no package source knows"
done

# --- Contents ------------------------------------------------------------------------

expected="$scratch/expected"
{
    echo usr/bin/Capsotta
    echo usr/bin/Swivlet
    echo "usr/$platform_libdir/libswivlet_platform.so"
    # The layers loaded when needed, where the tree was built with them.
    for library in platform_accessibility platform_wayland; do
        if [ -e "$build_dir/$platform_libdir/lib$library.so" ]; then
            echo "usr/$platform_libdir/lib$library.so"
        fi
    done
    for id in org.swivlet.capsotta org.swivlet.swivlet; do
        echo "usr/share/applications/$id.desktop"
        for size in 16 24 32 48 64 128 256; do
            echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
        done
        echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
        echo "usr/share/metainfo/$id.metainfo.xml"
    done
    echo usr/share/doc/swivlet/changelog.gz
    echo usr/share/doc/swivlet/copyright
    echo usr/share/man/man1/Capsotta.1.gz
    echo usr/share/man/man1/Swivlet.1.gz
} | sort >"$expected"
# Everything that is not a folder, as a path relative to the root.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort >"$scratch/listed"
if ! diff -u --label expected --label packaged "$expected" "$scratch/listed" >"$scratch/contents.diff"; then
    cat "$scratch/contents.diff" >&2
    fail "the package does not hold exactly the programs, platform libraries and desktop files" \
         "(lines with + are extra: test programs and benchmarks must stay out)"
fi
if dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' | grep -v '^\./$'; then
    fail "the package installs outside /usr"
fi

# --- lintian ----------------------------------------------------------------------------

# Errors, warnings and pedantic remarks fail the test. Informational tags are
# shown: a package built from a debug tree lacks the hardening that
# packaging/build-deb gives it, and lintian says so. lintian also formats the
# manual pages and warns of every complaint of groff.
if ! lintian --pedantic --display-info --fail-on error,warning,pedantic --tag-display-limit 0 \
        "$deb" >"$scratch/lintian.log" 2>&1; then
    fail "lintian --pedantic reports errors, warnings or pedantic remarks (E:, W:, P: below)"
fi
grep -v 'running with root privileges' "$scratch/lintian.log" || true

# --- Unpacked into a scratch root ----------------------------------------------------

root="$scratch/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x could not unpack $deb" >&2; exit 1; }

bash "$runpath_test" "$root" || fail "a RUNPATH of the unpacked package has an empty entry"

for program in Swivlet Capsotta; do
    binary="$root/usr/bin/$program"
    [ -x "$binary" ] || { fail "usr/bin/$program is not an executable"; continue; }
    # Stripping must not cost the program its version record or icon. grep
    # reads all of readelf's output: with -q it could stop early and, under
    # pipefail, readelf's broken pipe would fail the check.
    readelf -p .version_info "$binary" 2>/dev/null | grep "FileVersion=$version" >/dev/null ||
        fail "the packaged $program lost its version record (FileVersion=$version)"
    readelf -S "$binary" | grep '\.mainicon' >/dev/null || fail "the packaged $program lost its .mainicon"
done

# Every binary finds its libraries from the unpacked tree alone, the package's
# own inside the root and the rest from packages that Depends names, and
# they define every symbol it uses.
unset LD_LIBRARY_PATH LD_PRELOAD
shopt -s nullglob
for binary in "$root"/usr/bin/* "$root/usr/$platform_libdir"/*.so; do
    name=${binary#"$root/"}
    # -r resolves every symbol too: a library short of a NEEDED entry shows here.
    if ! ldd -r "$binary" >"$scratch/ldd" 2>&1; then
        cat "$scratch/ldd" >&2
        fail "ldd cannot read $name"
        continue
    fi
    if grep 'not found' "$scratch/ldd" >&2; then
        fail "$name: libraries not found in the unpacked tree"
    fi
    if grep 'undefined symbol' "$scratch/ldd" >&2; then
        fail "$name: symbols that none of its libraries defines"
    fi
    while read -r needed; do
        path=$(awk -v lib="$needed" '$1 == lib && $2 == "=>" && $3 != "not" { print $3 }' "$scratch/ldd")
        [ -n "$path" ] || continue  # reported above as not found
        if [ -e "$root/usr/$platform_libdir/$needed" ]; then
            [[ "$path" == "$root/"* ]] ||
                fail "$name takes its $needed from $path, not from the package"
        elif package=$(owning_package "$path"); then
            printf '%s\n' "${depended[@]}" | grep -qx "$package" ||
                fail "$name needs $needed from $package, which Depends does not name"
        else
            fail "$name needs $needed ($path), which belongs to no package"
        fi
    done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
done

# Each program, started from the unpacked root, shows its window and is still
# running then. 300 looks 0.2 s apart only bound a hang: beside the rest of the
# suite (memcheck among it) a debug build can take many seconds to show.
show_windows() {
    local root=$1 scratch=$2 status=0 program title pid tries
    while read -r program title; do
        (cd / && exec "$root/usr/bin/$program") >"$scratch/$program.log" 2>&1 &
        pid=$!
        for ((tries = 0; tries < 300; tries++)); do
            xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "FAIL: $program exited while it should be showing \"$title\"; its output:" >&2
            cat "$scratch/$program.log" >&2
            status=1
        elif ((tries == 300)); then
            echo "FAIL: $program showed no window \"$title\" within 60 s; its output:" >&2
            cat "$scratch/$program.log" >&2
            status=1
        else
            echo "$program shows its window \"$title\""
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done <<'EOF'
Swivlet Rotierte Schrift
Capsotta Form1
EOF
    return "$status"
}
export -f show_windows
"$with_xvfb" bash -c 'show_windows "$@"' show_windows "$root" "$scratch" ||
    fail "a packaged program did not show its window"

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb") is complete, self-contained and starts both programs"
