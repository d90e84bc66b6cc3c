#!/usr/bin/env bash
# Capsotta's own code calls no graphics function, so its executable must not
# be bound to a graphics library: only the platform's class library brings
# those in. Usage: no_graphics_binding_test.sh CAPSOTTA
set -euo pipefail
needed="$(readelf -d "$1" | awk '/\(NEEDED\)/ { print $NF }' | tr -d '[]')"
echo "$1 is bound to:"
echo "$needed" | sed 's/^/  /'
if echo "$needed" | grep -E 'cairo|xcb|fontconfig|freetype|pixman|platform_gdi|platform_x11'; then
    echo "FAIL: Capsotta is bound to a graphics library of its own"
    exit 1
fi
echo "$needed" | grep -q platform_forms || { echo "FAIL: not bound to the class library"; exit 1; }
