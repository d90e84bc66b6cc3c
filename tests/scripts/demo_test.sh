#!/usr/bin/env bash
# scripts/demo inside a Wayland session: with WAYLAND_DISPLAY naming a live
# compositor (a headless weston of its own), the programs still open on the
# Xvfb the screenshots are taken of, and the screenshots show what they drew.
# The paths it prints are relative to the folder it was started from.
#
#   demo_test.sh SOURCE_DIR SWIVLET CAPSOTTA
set -euo pipefail

source_dir="$1"
swivlet="$2"
capsotta="$3"
for tool in weston Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
weston_pid=""
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export WAYLAND_DISPLAY=demo-wayland
unset SWIVLET_BACKEND

weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
# Up once its socket is there (weston makes it when it listens).
for _ in $(seq 600); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log"; echo "FAIL: weston ended"; exit 1; }
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "FAIL: weston made no socket"; exit 1; }

cd "$work"
# Into a file: a program left behind would hold a pipe open.
if ! DEMO_OUT=shots "$source_dir/scripts/with-xvfb" "$source_dir/scripts/demo" \
    "$swivlet" "$capsotta" >"$work/demo.log" 2>&1; then
    cat "$work/demo.log"
    echo "FAIL: scripts/demo failed (did the programs open on the compositor?)"
    exit 1
fi

output="$(cat "$work/demo.log")"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for file in swivlet capsotta; do
    grep -qx "screenshot: shots/$file.png" <<<"$output" ||
        fail "no path of $file.png told from the caller's folder in: $output"
done
shots="$work/shots"
# Swivlet's markers and labels are black on the grey form; Capsotta's hint
# has its pale yellow ground.
black="$(convert "$shots/swivlet.png" -format '%[fx:minima]' info:)"
[ "$black" = 0 ] || fail "swivlet.png holds no black pixel (darkest $black): nothing drawn"
hint="$(convert "$shots/capsotta.png" -fill black +opaque 'rgb(255,255,225)' \
    -format '%[fx:mean>0?1:0]' info:)"
[ "$hint" = 1 ] || fail "capsotta.png shows no hint"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
