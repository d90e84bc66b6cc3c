#!/usr/bin/env bash
# scripts/check-format on small trees of its own: in a git checkout and in an
# unpacked tarball (no .git, or a git that cannot run) it must find the
# sources, pass only when they are laid out, name the ones that are not, and
# fail when it finds nothing to check.
#
#   check_format_test.sh SOURCE_DIR
set -euo pipefail

source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

crooked='int   main( ){return 0;}'
laid_out="$(cd "$source_dir" && printf '%s\n' "$crooked" | clang-format --assume-filename=main.cpp)"

# A tree with scripts/check-format, the project's .clang-format and the
# given files ("path=laid_out", "path=crooked" or "path=" for an empty one).
make_tree() {
    local tree="$1"
    shift
    mkdir -p "$tree/scripts"
    cp "$source_dir/scripts/check-format" "$tree/scripts/"
    cp "$source_dir/.clang-format" "$tree/"
    local entry
    for entry in "$@"; do
        mkdir -p "$tree/$(dirname "${entry%%=*}")"
        case "${entry#*=}" in
            laid_out) printf '%s\n' "$laid_out" ;;
            crooked) printf '%s\n' "$crooked" ;;
            *) printf '%s' "${entry#*=}" ;;
        esac >"$tree/${entry%%=*}"
    done
}

# How the tree is reached: "git" commits it, "tarball" leaves it without .git,
# "broken-git" puts a git first on PATH that is not there to run.
prepare() {
    local tree="$1" how="$2"
    case "$how" in
        git)
            git -C "$tree" init -q
            git -C "$tree" add -A
            ;;
        tarball) ;;
        broken-git)
            mkdir -p "$work/broken-bin"
            printf '#!/bin/sh\necho "git: command not found" >&2\nexit 127\n' >"$work/broken-bin/git"
            chmod +x "$work/broken-bin/git"
            ;;
    esac
}

# name | how | expected status | text the output must hold | sources...
cases=(
    "laid out, checkout|git|0|check-format: 2 files formatted|a/one.cpp=laid_out|b/two.h=laid_out"
    "laid out, tarball|tarball|0|check-format: 2 files formatted|a/one.cpp=laid_out|b/two.h=laid_out"
    "laid out, git cannot run|broken-git|0|check-format: 2 files formatted|a/one.cpp=laid_out|b/two.h=laid_out"
    "a build tree's files are not the checkout's|tarball|0|check-format: 1 files formatted|a/one.c=laid_out|out/CMakeCache.txt=|out/gen.c=crooked"
    "crooked, checkout|git|1|not formatted: b/two.h|a/one.cpp=laid_out|b/two.h=crooked"
    "crooked, tarball|tarball|1|not formatted: b/two.h|a/one.cpp=laid_out|b/two.h=crooked"
    "no sources, checkout|git|1|no C or C++ sources found|README=text"
    "no sources, tarball|tarball|1|no C or C++ sources found|README=text"
)

index=0
for row in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    name="${fields[0]}" how="${fields[1]}" expected="${fields[2]}" text="${fields[3]}"
    index=$((index + 1))
    tree="$work/tree-$index"
    make_tree "$tree" "${fields[@]:4}"
    prepare "$tree" "$how"
    path="$PATH"
    [ "$how" = broken-git ] && path="$work/broken-bin:$PATH"
    status=0
    output="$(cd / && PATH="$path" GIT_CEILING_DIRECTORIES="$work" "$tree/scripts/check-format" 2>&1)" ||
        status=$?
    if [ "$status" != "$expected" ] || [[ "$output" != *"$text"* ]]; then
        echo "FAIL: $name: exit $status (wanted $expected), output:" >&2
        printf '%s\n' "$output" | sed 's/^/    /' >&2
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "check-format: ${#cases[@]} trees as expected"
