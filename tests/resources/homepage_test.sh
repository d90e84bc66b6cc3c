#!/usr/bin/env bash
# The project's site is set in one place, the CMake cache variable
# SWIVLET_HOMEPAGE, and every address is made from it. Debian's control files
# are read by dpkg before anything is configured, so they spell the site out:
# there it must be SWIVLET_HOMEPAGE's value (their addresses under it, the
# maintainer's mail at its host), so that a new site cannot leave old
# addresses behind. No other file of the source tree may name the host. Build
# trees and the git folder are not the source.
#
#   homepage_test.sh <source dir> <SWIVLET_HOMEPAGE> <host of it> <file that sets it>
set -euo pipefail

source_dir=$(realpath "$1")
homepage=$2
host=$3
setter=$(realpath "$4")
if [ -z "$homepage" ] || [ -z "$host" ]; then
    echo "homepage_test.sh: no homepage given" >&2
    exit 2
fi
# The files that cannot take the value from CMake.
debian_files=(debian/control debian/changelog debian/upstream/metadata)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    file=$(realpath "$file")
    relative=${file#"$source_dir"/}
    [ "$file" = "$setter" ] && continue
    if [[ " ${debian_files[*]} " != *" $relative "* ]]; then
        fail "$relative names the site's host $host: make the address from SWIVLET_HOMEPAGE"
        continue
    fi
    # Every web address at the host lies under the homepage.
    while IFS= read -r address; do
        [[ "$address" == "$homepage"* ]] || fail "$relative: $address is not under $homepage"
    done < <(grep -oE "https?://${host}[^ >\"]*" "$file" || true)
done < <(grep -rIlZF --exclude-dir=.git --exclude-dir='build*' --exclude-dir='obj-*' \
              -e "$host" "$source_dir" || true)

control="$source_dir/debian/control"
if [ -f "$control" ]; then
    grep -qxF "Homepage: $homepage" "$control" || fail "debian/control: Homepage is not $homepage"
    grep -q "^Maintainer: .*@$host>$" "$control" ||
        fail "debian/control: the maintainer's address is not at $host"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "the site $homepage is set in $setter; Debian's files agree"
