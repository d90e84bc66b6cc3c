#!/usr/bin/env bash
# No backend is bound to another: what the X11 and Wayland backends share
# lives beside the seam, in the class library. The X11 backend is part of the
# platform library, so that one must not be bound to Wayland's libraries.
# Usage: backends_apart_test.sh LIBPLATFORM_WAYLAND LIBSWIVLET_PLATFORM
set -euo pipefail
needed() { readelf -d "$1" | awk '/\(NEEDED\)/ { print $NF }' | tr -d '[]'; }
status=0
if needed "$1" | grep -E 'platform_x11|libxcb'; then
    echo "FAIL: $1 is bound to the X11 backend"
    status=1
fi
if needed "$2" | grep -E 'platform_wayland|libwayland|xkbcommon'; then
    echo "FAIL: $2 (with the X11 backend) is bound to the Wayland backend"
    status=1
fi
exit "$status"
