#!/usr/bin/env bash
# Starts PROGRAM COUNT times, JOBS at once, each a process of its own, so that
# every start makes its fonts afresh while it draws: start_many.sh PROGRAM
# COUNT JOBS. Fails when a start fails or hangs, and shows what it wrote.
set -euo pipefail
program=$1 count=$2 jobs=$3
# A start takes well under a second even under the sanitizers; a minute is
# a hang.
deadline=60
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

start() {
    local i=$1 status=0
    timeout --kill-after=5 "$deadline" "$program" >"$logs/$i.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        [ "$status" -eq 124 ] && echo "start $i hung (no exit within ${deadline}s)" >>"$logs/$i.log"
        echo "start $i of $(basename "$program") failed with status $status:"
        cat "$logs/$i.log"
        return 1
    fi
}
export -f start
export program logs deadline
seq "$count" | xargs -P "$jobs" -I{} bash -c 'start {}' || exit 1
echo "$count starts of $(basename "$program") ran clean"
