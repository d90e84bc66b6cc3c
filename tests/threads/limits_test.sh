#!/usr/bin/env bash
# A program started where the platform can make no thread of its own, or
# where a thread's address space does not fit, runs as usual: limits_test.sh
# PROGRAM. Each case must exit 0 and write nothing.
set -euo pipefail
program=$1
failed=0

check() {
    local what=$1 status=0 output
    shift
    output=$("$@" 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [ -n "$output" ]; then
        echo "FAIL $what: status $status"
        printf '%s\n' "$output" | head -40
        failed=1
    else
        echo "ok   $what"
    fi
}

# The process limit does not bind root, so root runs the case as nobody.
# LeakSanitizer needs a thread of its own to look for leaks at exit.
no_thread=(bash -c 'ulimit -u 1 && exec env ASAN_OPTIONS=detect_leaks=0 "$0"' "$program")
if [ "$(id -u)" -eq 0 ]; then
    no_thread=(setpriv --reuid=65534 --regid=65534 --clear-groups "${no_thread[@]}")
fi
check "no thread to be had (ulimit -u 1)" "${no_thread[@]}"

# AddressSanitizer reserves terabytes of address space: no such limit fits it.
# ldd's output is read whole: grep -q would stop at the first match, and
# under pipefail the SIGPIPE ldd may get then makes the test look false.
libraries=$(ldd "$program")
if [[ "$libraries" == *libasan* ]]; then
    echo "skip address space limit: the program runs under AddressSanitizer"
else
    check "address space of 20 MB (ulimit -v 20000)" \
        bash -c 'ulimit -v 20000 && exec "$0"' "$program"
fi
exit "$failed"
