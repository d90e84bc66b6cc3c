#!/usr/bin/env bash
# Builds the source and binary packages with packaging/build-deb (that is,
# dpkg-buildpackage -us -uc in a copy of the checkout, in a scratch folder) and
# checks them as a distribution and a user's machine would meet them:
#
# - built once more in another folder, the packages come out byte for byte
#   the same; the upstream tarball holds neither debian/ nor a build tree;
# - lintian --pedantic on the .changes (source, binary and -dbgsym packages);
# - the binary package's control fields, its Depends from dpkg-shlibdeps, and
#   the exact list of its files;
# - every ELF file in it stripped, hardened as dpkg-buildflags asks, with its
#   debug information in the -dbgsym package, without RPATH and with a RUNPATH
#   only inside the package, and without the build's path in it;
# - unpacked into a scratch root, both programs find every library of their
#   own inside that root and show their window.
#
#   deb_package_test.sh <source dir> <version> <with-xvfb> <runpath test>
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: deb_package_test.sh <source dir> <version> <with-xvfb> <runpath test>" >&2
    exit 2
fi
source_dir=$1
version=$2
with_xvfb=$3
runpath_test=$4

for tool in dpkg-deb dpkg-query dpkg-architecture dpkg-parsechangelog readelf ldd xdotool lintian cmp; do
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

# --- Build ------------------------------------------------------------------------

debian_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
build_date=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
platform_libdir="usr/lib/$multiarch/swivlet"
out="$scratch/out"

if ! changes=$(bash "$source_dir/packaging/build-deb" "$out" 2>"$scratch/build.log"); then
    tail -n 60 "$scratch/build.log" >&2
    echo "FAIL: packaging/build-deb could not build the packages (last 60 lines above)" >&2
    exit 1
fi
grep -E '^dpkg-(shlibdeps|gencontrol|source): warning' "$scratch/build.log" || true

deb="$out/swivlet_${debian_version}_$arch.deb"
dbgsym="$out/swivlet-dbgsym_${debian_version}_$arch.deb"
orig="$out/swivlet_$version.orig.tar.xz"
for file in "$changes" "$deb" "$dbgsym" "$orig" "$out/swivlet_$debian_version.dsc" \
            "$out/swivlet_$debian_version.debian.tar.xz" "$out/swivlet_${debian_version}_$arch.buildinfo"; do
    [ -f "$file" ] || fail "dpkg-buildpackage made no $(basename "$file")"
done
[ "$failures" -eq 0 ] || { ls -l "$out" >&2; exit 1; }
if [ -n "$(find "$out" -mindepth 1 -maxdepth 1 -type d)" ]; then
    fail "build-deb left folders in its output: $(find "$out" -mindepth 1 -maxdepth 1 -type d)"
fi

# --- Reproducible -------------------------------------------------------------------

# The same tree built again, in a folder of another name, gives the same bytes.
again="$scratch/second-build"
if ! bash "$source_dir/packaging/build-deb" "$again" >/dev/null 2>"$scratch/again.log"; then
    tail -n 40 "$scratch/again.log" >&2
    fail "packaging/build-deb failed the second time"
elif cmp -s "$orig" "$again/$(basename "$orig")"; then
    for file in "$deb" "$dbgsym" "$out/swivlet_$debian_version.dsc"; do
        cmp -s "$file" "$again/$(basename "$file")" ||
            fail "$(basename "$file") built twice from the same tree differs"
    done
    if ! cmp -s "$deb" "$again/$(basename "$deb")"; then
        diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$again/$(basename "$deb")") >&2 || true
    fi
else
    # The tarball is made of the checkout as it is: one made once more tells
    # a tarball that depends on more than the files from a checkout that was
    # edited while the test ran.
    third=$(bash "$source_dir/packaging/build-deb" --orig "$scratch/third" 2>"$scratch/third.log") ||
        { cat "$scratch/third.log" >&2; fail "packaging/build-deb --orig failed"; }
    if cmp -s "$third" "$again/$(basename "$orig")"; then
        fail "the checkout changed between the two builds: run the test again on a tree at rest"
    else
        fail "$(basename "$orig") made twice from the same tree differs"
    fi
fi

# --- The upstream tarball -------------------------------------------------------------

tar -tJf "$orig" >"$scratch/orig.list"
if outside=$(grep -v "^swivlet-$version/" "$scratch/orig.list"); then
    head -n 5 <<<"$outside" >&2
    fail "the upstream tarball has entries outside swivlet-$version/"
fi
if unwanted=$(grep -E "^swivlet-$version/(debian|build[^/]*|obj-[^/]*|\.git)/" "$scratch/orig.list"); then
    head -n 5 <<<"$unwanted" >&2
    fail "the upstream tarball holds debian/, a build tree or .git"
fi
for file in CMakeLists.txt LICENSE rotated_text multiline_hint platform/forms; do
    grep -q "^swivlet-$version/$file" "$scratch/orig.list" || fail "the upstream tarball has no $file"
done

# --- lintian ---------------------------------------------------------------------------

# Errors, warnings and pedantic remarks fail; informational tags are shown.
if ! lintian --pedantic --display-info --fail-on error,warning,pedantic --tag-display-limit 0 \
        "$changes" >"$scratch/lintian.log" 2>&1; then
    fail "lintian --pedantic reports errors, warnings or pedantic remarks (E:, W:, P: below)"
fi
grep -v 'running with root privileges' "$scratch/lintian.log" || true

# --- Control fields ----------------------------------------------------------------------

field() {
    dpkg-deb --field "$1" "$2"
}
[ "$(field "$deb" Package)" = swivlet ] || fail "Package is '$(field "$deb" Package)', not swivlet"
[ "$(field "$deb" Version)" = "$debian_version" ] ||
    fail "Version is '$(field "$deb" Version)', not $debian_version"
[ "$(field "$deb" Architecture)" = "$arch" ] || fail "Architecture is '$(field "$deb" Architecture)', not $arch"
[ "$(field "$deb" Section)" = x11 ] || fail "Section is '$(field "$deb" Section)', not x11"
[ "$(field "$deb" Priority)" = optional ] || fail "Priority is '$(field "$deb" Priority)', not optional"
[[ "$(field "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field "$deb" Maintainer)' is not 'Name <address>'"
description=$(field "$deb" Description)
for word in Swivlet Capsotta X11 Wayland accessibility; do
    grep -q "$word" <<<"$description" || fail "the description does not mention $word"
done
[ "$(field "$dbgsym" Package)" = swivlet-dbgsym ] || fail "the debug package is not swivlet-dbgsym"
[ "$(field "$dbgsym" Depends)" = "swivlet (= $debian_version)" ] ||
    fail "swivlet-dbgsym depends on '$(field "$dbgsym" Depends)', not on this very swivlet"

depends=$(field "$deb" Depends)
echo "Depends: $depends"
mapfile -t depended < <(depends_names "$depends")
[ ${#depended[@]} -gt 0 ] || fail "the package has no Depends: dpkg-shlibdeps did not run or found nothing"
# The Wayland backend and the accessibility layer are in the package, so
# their libraries are in Depends too.
for package in libc6 libstdc++6 libcairo2 libxcb1 libfontconfig1 libfreetype6 \
               libwayland-client0 libxkbcommon0 libatk1.0-0 libatk-bridge2.0-0; do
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
mapfile -t recommended < <(depends_names "$(field "$deb" Recommends)")
for package in "${recommended[@]}"; do
    dpkg-query -W "$package" >/dev/null 2>&1 || apt-cache show "$package" >/dev/null 2>&1 ||
        fail "Recommends names $package, which no package source knows"
done
for part in preinst postinst prerm postrm triggers shlibs; do
    dpkg-deb --info "$deb" "$part" >/dev/null 2>&1 &&
        fail "the package has a $part, but its libraries are private: there is nothing to register"
done

# --- Contents ------------------------------------------------------------------------------

# Everything that is not a folder, as a path relative to the root.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort >"$scratch/listed"
{
    echo usr/bin/Capsotta
    echo usr/bin/Swivlet
    for library in swivlet_platform platform_accessibility platform_wayland; do
        echo "$platform_libdir/lib$library.so"
    done
    for id in org.swivlet.capsotta org.swivlet.swivlet; do
        echo "usr/share/applications/$id.desktop"
        echo "usr/share/icons/hicolor/32x32/apps/$id.png"
        echo "usr/share/metainfo/$id.metainfo.xml"
        # The icon in any further size the theme has room for.
        grep -E "^usr/share/icons/hicolor/([0-9]+x[0-9]+|scalable)/apps/$id\.(png|svg)$" "$scratch/listed" |
            grep -v /32x32/ || true
    done
    echo usr/share/doc/swivlet/changelog.Debian.gz
    echo usr/share/doc/swivlet/copyright
    echo usr/share/lintian/overrides/swivlet
    echo usr/share/man/man1/Capsotta.1.gz
    echo usr/share/man/man1/Swivlet.1.gz
} | sort >"$scratch/expected"
if ! diff -u --label expected --label packaged "$scratch/expected" "$scratch/listed" >"$scratch/contents.diff"; then
    cat "$scratch/contents.diff" >&2
    fail "the package does not hold exactly the programs, platform libraries and desktop files" \
         "(lines with + are extra: test programs and benchmarks must stay out)"
fi
# Reproducible builds clamp every time stamp to the changelog's date.
newest=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --full-time -v | awk '{ print $4 "T" $5 "Z" }' | sort | tail -n 1)
if [ "$(date -u -d "$newest" +%s)" -gt "$build_date" ]; then
    fail "a file in the package is dated $newest, after the changelog's $(date -u -d "@$build_date" -Iseconds)"
fi

# --- The binaries ---------------------------------------------------------------------------

root="$scratch/root"
debug_root="$scratch/debug"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x could not unpack $deb" >&2; exit 1; }
dpkg-deb -x "$dbgsym" "$debug_root" || { echo "FAIL: dpkg-deb -x could not unpack $dbgsym" >&2; exit 1; }

bash "$runpath_test" "$root" || fail "a RUNPATH of the unpacked package has an empty entry"

mapfile -t binaries < <(cd "$root" && find usr -type f \( -path 'usr/bin/*' -o -name '*.so' \) | sort)
[ ${#binaries[@]} -eq 5 ] || fail "expected 2 programs and 3 libraries, found: ${binaries[*]}"
uses_stack_protector=0
uses_fortify=0
for name in "${binaries[@]}"; do
    binary="$root/$name"
    readelf -h "$binary" | grep 'Type:[[:space:]]*DYN' >/dev/null || fail "$name is not position-independent"
    readelf -lW "$binary" | grep GNU_RELRO >/dev/null || fail "$name has no read-only relocations (relro)"
    readelf -dW "$binary" | grep -E '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' >/dev/null || fail "$name is not bound now"
    readelf -dW "$binary" | grep '(RPATH)' >/dev/null && fail "$name has an old-style RPATH"
    while IFS=: read -r -a entries; do
        for entry in "${entries[@]}"; do
            # shellcheck disable=SC2016  # the loader's own $ORIGIN, not a variable of ours
            [[ "$entry" == '$ORIGIN'* ]] || fail "$name looks for libraries in $entry, outside the package"
        done
    done < <(readelf -dW "$binary" | sed -n 's/.*(RUNPATH).*: \[\(.*\)\]$/\1/p')
    # Stripped: the symbols and debug information are in the -dbgsym package.
    readelf -SW "$binary" | grep -E '\.(symtab|debug_[a-z]+|comment) ' >/dev/null &&
        fail "$name keeps a symbol table, debug information or .comment"
    build_id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    if [ -z "$build_id" ]; then
        fail "$name has no build ID"
    elif [ ! -f "$debug_root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ]; then
        fail "swivlet-dbgsym has no debug information for $name (build ID $build_id)"
    fi
    readelf --dyn-syms -W "$binary" | grep '__stack_chk_fail' >/dev/null && uses_stack_protector=1
    readelf --dyn-syms -W "$binary" | grep -E '__[a-z_]+_chk@' >/dev/null && uses_fortify=1
done
[ "$uses_stack_protector" = 1 ] || fail "no binary in the package calls the stack protector"
[ "$uses_fortify" = 1 ] || fail "no binary in the package uses _FORTIFY_SOURCE's checked functions"
# The build's folder must leave no trace in what is installed.
if grep -rlF "$out" "$root" >"$scratch/with-path"; then
    fail "files in the package hold the build's path $out: $(tr '\n' ' ' <"$scratch/with-path")"
fi

for program in Swivlet Capsotta; do
    binary="$root/usr/bin/$program"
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
for name in "${binaries[@]}"; do
    binary="$root/$name"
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
        if [ -e "$root/$platform_libdir/$needed" ]; then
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
# suite (memcheck among it) a program can take many seconds to show.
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
    done <<'LIST'
Swivlet Rotierte Schrift
Capsotta Form1
LIST
    return "$status"
}
export -f show_windows
"$with_xvfb" bash -c 'show_windows "$@"' show_windows "$root" "$scratch" ||
    fail "a packaged program did not show its window"

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in the packages of swivlet $debian_version" >&2
    exit 1
fi
echo "swivlet $debian_version: source, binary and -dbgsym packages are lintian-clean, complete," \
     "self-contained and start both programs"
