#!/usr/bin/env bash
# Reads the RUNPATH (and any old-style RPATH) of every ELF program and shared
# library under the given folders and fails on an empty entry: the dynamic
# loader takes an empty entry for the current directory, so a program would
# load libraries from wherever it is started.
#
#   runpath_test.sh DIR...
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: runpath_test.sh DIR..." >&2
    exit 2
fi

is_elf() {
    [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]
}

# The search paths of the ELF file $1, one a line: "RUNPATH <value>".
search_paths() {
    readelf -d "$1" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*: \[\(.*\)\]$/\1 \2/p'
}

checked=0
with_path=0
failures=0
while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    # Objects and archives have no dynamic section; only what the loader loads counts.
    readelf -h "$file" 2>/dev/null | grep -E 'Type:[[:space:]]+(EXEC|DYN)' >/dev/null || continue
    checked=$((checked + 1))
    while read -r kind value; do
        with_path=$((with_path + 1))
        if [ -z "$value" ] || [[ "$value" == :* || "$value" == *: || "$value" == *::* ]]; then
            echo "FAIL: $file: $kind [$value] has an empty entry (the current directory)" >&2
            failures=$((failures + 1))
        fi
    done < <(search_paths "$file")
done < <(find "$@" -type f ! -name '*.o' -print0)

if [ "$checked" -eq 0 ]; then
    echo "FAIL: no ELF program or library under $*" >&2
    exit 1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures search path(s) with an empty entry" >&2
    exit 1
fi
echo "$checked ELF programs and libraries under $*, $with_path search path(s), none with an empty entry"
