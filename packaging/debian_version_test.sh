#!/usr/bin/env bash
# Checks that the top entry of a Debian changelog packages the project's
# version: its source is swivlet, its version is <version>-<revision> (an
# epoch may stand before it) and dpkg-parsechangelog reads it without a
# complaint.
#
#   debian_version_test.sh CHANGELOG VERSION
#   debian_version_test.sh --self-test    the check against changelogs it makes
set -euo pipefail

# Prints why CHANGELOG does not package VERSION, and fails; silent when it does.
check() {
    local changelog=$1 version=$2 errors source debian upstream
    errors=$(mktemp)
    if ! source=$(LC_ALL=C dpkg-parsechangelog -l "$changelog" -S Source 2>"$errors") ||
            ! debian=$(LC_ALL=C dpkg-parsechangelog -l "$changelog" -S Version 2>>"$errors") ||
            [ -s "$errors" ]; then
        echo "dpkg-parsechangelog cannot read $changelog cleanly: $(tr '\n' ' ' <"$errors")"
        rm -f "$errors"
        return 1
    fi
    rm -f "$errors"
    if [ "$source" != swivlet ]; then
        echo "$changelog is the changelog of '$source', not of swivlet"
        return 1
    fi
    if [[ ! "$debian" =~ ^([0-9]+:)?([^:]+)-([0-9A-Za-z.+~]+)$ ]]; then
        echo "$changelog: version '$debian' has no Debian revision (<upstream>-<revision>)"
        return 1
    fi
    upstream=${BASH_REMATCH[2]}
    if [ "$upstream" != "$version" ]; then
        echo "$changelog packages upstream version $upstream, but the project's version is $version"
        return 1
    fi
}

self_test() {
    local dir failures=0 expected version source trailer got
    dir=$(mktemp -d)
    # shellcheck disable=SC2064  # the folder is known now
    trap "rm -rf '$dir'" EXIT
    # expected, the entry's version, its source, its closing line
    while read -r expected version source trailer; do
        {
            echo "$source ($version) unstable; urgency=medium"
            echo
            echo "  * An entry."
            echo
            [ "$trailer" = trailer ] &&
                echo " -- A Packager <packager@example.org>  Tue, 22 Dec 2026 00:00:00 +0000"
        } >"$dir/changelog"
        if got=$(check "$dir/changelog" 1.0.0.0); then got=accepted; fi
        if [ "$expected" = accepted ] && [ "$got" != accepted ]; then
            echo "FAIL: $source $version ($trailer) was refused: $got" >&2
            failures=$((failures + 1))
        elif [ "$expected" = refused ] && [ "$got" = accepted ]; then
            echo "FAIL: $source $version ($trailer) was accepted for 1.0.0.0" >&2
            failures=$((failures + 1))
        else
            echo "ok: $source $version ($trailer): $got"
        fi
    done <<'CASES'
accepted 1.0.0.0-1       swivlet trailer
accepted 1.0.0.0-0.1     swivlet trailer
accepted 2:1.0.0.0-3     swivlet trailer
refused  1.0.0.1-1       swivlet trailer
refused  1.0.0-1         swivlet trailer
refused  1.0.0.0~rc1-1   swivlet trailer
refused  1.0.0.0         swivlet trailer
refused  1.0.0.0-1       other   trailer
refused  1.0.0.0-1       swivlet none
CASES
    [ "$failures" -eq 0 ]
}

if [ "${1:-}" = --self-test ] && [ $# -eq 1 ]; then
    self_test
elif [ $# -eq 2 ]; then
    check "$1" "$2" >&2
else
    echo "usage: debian_version_test.sh CHANGELOG VERSION | --self-test" >&2
    exit 2
fi
