#!/usr/bin/env bash
# The package lists of scripts/setup: both are one package a line, neither
# names a package twice; what scripts/run installs on a fresh Debian (the run
# list and everything it depends on, as apt resolves it against an empty dpkg
# status, so whatever this machine has installed plays no part) holds no tool
# of the tests; and a configure that sees the pkg-config files of those
# packages alone builds every optional part the programs ship.
#
#   package_lists_test.sh SOURCE_DIR CMAKE
# Exits 77 (skipped) where apt has no package lists to resolve against.
set -euo pipefail

source_dir="$1"
cmake="$2"
run_list="$source_dir/scripts/packages-run.txt"
test_list="$source_dir/scripts/packages-test.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

packages_of() {
    sed 's/#.*//' "$@" | grep -v '^[[:space:]]*$' | tr -d '[:blank:]'
}

# --- The lists' form ------------------------------------------------------------
for list in "$run_list" "$test_list"; do
    name="$(basename "$list")"
    line_number=0
    while IFS= read -r line; do
        line_number=$((line_number + 1))
        read -r entry rest <<<"${line%%#*}" || true
        [ -z "$entry" ] && continue
        if [ -n "$rest" ] || ! [[ "$entry" =~ ^[a-z0-9][a-z0-9+.-]+$ ]]; then
            fail "$name:$line_number: '$line' is not one Debian package name"
        fi
    done < <(cat "$list")
done
duplicates="$(packages_of "$run_list" "$test_list" | sort | uniq -d | tr '\n' ' ')"
[ -z "$duplicates" ] || fail "named more than once in the lists: $duplicates"

# --- The source package builds what the run list builds --------------------------
# debian/control's Build-Depends and the run list name the same libraries, so a
# library added to one and not the other shows here rather than as a
# distribution's build without that part.
control="$source_dir/debian/control"
if [ -f "$control" ]; then
    build_depends="$(sed -n '/^Build-Depends:/,/^[A-Z][A-Za-z-]*:/p' "$control" |
        sed -e '1s/^Build-Depends://' -e '/^[A-Z][A-Za-z-]*:/d' | tr ',' '\n' |
        sed -e 's/(.*)//' -e 's/\[.*\]//' | tr -d '[:blank:]' | grep -v '^$' | sort -u)"
    for package in $(packages_of "$run_list" | grep -E -- '-dev$|^wayland-protocols$'); do
        printf '%s\n' "$build_depends" | grep -qx -- "$package" ||
            fail "the run list builds with $package, debian/control's Build-Depends lack it"
    done
    for package in $build_depends; do
        [ "$package" = debhelper-compat ] && continue
        packages_of "$run_list" "$test_list" | grep -qx -- "$package" ||
            fail "debian/control builds with $package, which neither list installs"
    done
fi

# --- What a fresh machine installs for scripts/run ----------------------------------
command -v apt-get >/dev/null || { echo "SKIP: no apt-get here"; exit 77; }
empty_status="$work/status"
: >"$empty_status"
# The cache options keep apt from writing the machine's package cache.
apt_fresh=(apt-get -s -q -o Dir::State::status="$empty_status" -o Dir::Cache::pkgcache=
           -o Dir::Cache::srcpkgcache= -o APT::Install-Recommends=false)
mapfile -t run_packages < <(packages_of "$run_list")
if ! LC_ALL=C "${apt_fresh[@]}" install "${run_packages[@]}" >"$work/simulation" 2>&1; then
    if grep -q 'Unable to locate package' "$work/simulation" && ! apt-cache show cmake >/dev/null 2>&1; then
        echo "SKIP: apt has no package lists (apt-get update has not run)"
        exit 77
    fi
    fail "apt cannot install the run list on a fresh machine:"
    sed 's/^/    /' "$work/simulation" >&2
    exit 1
fi
mapfile -t installed < <(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/simulation" | sed 's/:[a-z0-9]*$//' | sort -u)
echo "a fresh machine installs ${#installed[@]} packages for scripts/run (essential ones included)"

# The tools of the tests, wherever in the lists they stand. (The test list
# also names libraries the tests use directly that the run list brings anyway.)
test_tools=(clang clang-format clang-tidy valgrind weston sway kwin-wayland lintian
            libgtest-dev libgmock-dev libbenchmark-dev libxcb-xtest0-dev orca
            speech-dispatcher openbox appstream desktop-file-utils dpkg-dev at-spi2-core)
for tool in "${test_tools[@]}"; do
    if printf '%s\n' "${installed[@]}" | grep -qx -- "$tool"; then
        fail "scripts/run would install $tool, a tool of the tests"
    fi
done

# --- A configure that sees only those packages --------------------------------------
# Every pkg-config file of the installed packages, in a folder of its own that
# pkg-config then searches alone. A package not installed here cannot be looked
# into: its name is kept for the message.
pc_dir="$work/pkgconfig"
mkdir -p "$pc_dir"
not_here=()
for package in "${installed[@]}"; do
    if ! files="$(dpkg-query -L "$package" 2>/dev/null)"; then
        not_here+=("$package")
        continue
    fi
    while IFS= read -r file; do
        [ -f "$file" ] && ln -sf "$file" "$pc_dir/"
    done < <(printf '%s\n' "$files" | grep '/pkgconfig/[^/]*\.pc$' || true)
done

status=0
PKG_CONFIG_LIBDIR="$pc_dir" PKG_CONFIG_PATH="" \
    "$cmake" -G Ninja -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    fail "configure with the run list's packages alone failed ($status):"
    sed 's/^/    /' "$work/configure.log" >&2
else
    enabled="$(sed -n '/features have been enabled/,/features have been disabled\|Configuring done/p' \
        "$work/configure.log")"
    for feature in "Wayland backend" "libdecor title bars" "Accessibility layer" \
                   "Accessibility bus probe"; do
        if ! printf '%s\n' "$enabled" | grep -q "^ \* $feature,"; then
            fail "with the run list's packages alone, '$feature' is not built:"
            grep -F "* $feature," "$work/configure.log" | sed 's/^/    /' >&2 || true
        fi
    done
fi
if [ "$failures" -gt 0 ] && [ "${#not_here[@]}" -gt 0 ]; then
    echo "note: not installed here, so not looked into: ${not_here[*]}" >&2
fi

[ "$failures" -eq 0 ] || exit 1
echo "the run list builds every optional part and installs no tool of the tests"
