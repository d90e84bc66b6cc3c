#!/usr/bin/env bash
# The project's site is set in one place, the CMake cache variable
# SWIVLET_HOMEPAGE: no other file of the source tree may spell out its host,
# or a new site would leave old addresses behind. Build trees and the git
# folder are not the source.
#
#   homepage_test.sh <source dir> <host of SWIVLET_HOMEPAGE> <file that sets it>
set -euo pipefail

source_dir=$1
host=$2
setter=$(realpath "$3")
[ -n "$host" ] || { echo "homepage_test.sh: no host given" >&2; exit 2; }

found=()
while IFS= read -r -d '' file; do
    [ "$(realpath "$file")" = "$setter" ] || found+=("$file")
done < <(grep -rIlZF --exclude-dir=.git --exclude-dir='build*' --exclude-dir=obj-\* \
              -e "$host" "$source_dir" || true)

if [ ${#found[@]} -ne 0 ]; then
    echo "FAIL: the site's host $host is spelt out beside $setter, in:" >&2
    printf '  %s\n' "${found[@]}" >&2
    echo "make the address from SWIVLET_HOMEPAGE instead" >&2
    exit 1
fi
echo "the site's host $host is set in $setter alone"
