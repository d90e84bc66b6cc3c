#!/usr/bin/env bash
# Capsotta's own code calls no graphics function: its executable is bound to
# no graphics library and calls no function of the graphics interface; only
# the platform library uses those. Usage:
#   no_graphics_binding_test.sh PROGRAM GDI_HEADER [--expect-graphics]
# With --expect-graphics the program must call the graphics interface (a
# check that the test can see such calls at all).
set -euo pipefail
program=$1
header=$2
expect_graphics=${3:-}

needed="$(readelf -d "$program" | awk '/\(NEEDED\)/ { print $NF }' | tr -d '[]')"
echo "$program is bound to:"
echo "$needed" | sed 's/^/  /'
if echo "$needed" | grep -E 'cairo|xcb|fontconfig|freetype|pixman'; then
    echo "FAIL: bound to a graphics library of its own"
    exit 1
fi
echo "$needed" | grep -q swivlet_platform || { echo "FAIL: not bound to the platform library"; exit 1; }

# The free functions the graphics interface declares, and the C libraries' prefixes.
functions="$(grep -oE '^[A-Za-z_][A-Za-z0-9_ *]*[ *][A-Z][A-Za-z0-9]+\(' "$header" |
    sed -E 's/.*[ *]([A-Z][A-Za-z0-9]+)\($/\1/' | sort -u | paste -sd '|')"
[ -n "$functions" ] || { echo "FAIL: no function found in $header"; exit 1; }
calls="$(nm -DC --undefined-only "$program" | awk '{ $1 = ""; print }' |
    grep -E "^ ?(($functions)\(|cairo_|xcb_|Fc[A-Z]|FT_)" || true)"
if [ "$expect_graphics" = --expect-graphics ]; then
    [ -n "$calls" ] || { echo "FAIL: no graphics call seen"; exit 1; }
    echo "calls the graphics interface, as expected:"
    echo "$calls" | sed 's/^/  /'
    exit 0
fi
if [ -n "$calls" ]; then
    echo "FAIL: calls the graphics interface:"
    echo "$calls" | sed 's/^/  /'
    exit 1
fi
