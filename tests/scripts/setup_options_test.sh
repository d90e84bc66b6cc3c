#!/usr/bin/env bash
# scripts/setup on a small project of its own, step by step in one tree: it
# shows CMake's output, configures afresh when the options change (and an
# option left out again goes back to its default), leaves a tree whose options
# are unchanged alone, and refuses what it cannot pass on.
#
#   setup_options_test.sh SOURCE_DIR
set -euo pipefail

source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree="$work/project"
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/setup" "$tree/scripts/"
# Lists whose packages are surely installed, so nothing is installed here.
echo "# fixture" >"$tree/scripts/packages-run.txt"
printf '%s\n' "# fixture" "dpkg  # a comment after a name" "" >"$tree/scripts/packages-test.txt"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
option(FIXTURE_OPTION "an option of the fixture" OFF)
message(STATUS "fixture option: ${FIXTURE_OPTION}")
add_custom_target(fixture_all ALL COMMAND ${CMAKE_COMMAND} -E echo "fixture built")
add_custom_target(fixture_target COMMAND ${CMAKE_COMMAND} -E echo "fixture target built")
CMAKE

failures=0
# step | arguments | expected status | text the output holds | text it must not hold
steps=(
    "first configure shows CMake's output|programs|0|fixture option: OFF|"
    "same options: no configure|programs|0|fixture built|fixture option"
    "an option asked for reaches the tree|programs -DFIXTURE_OPTION=ON|0|fixture option: ON|"
    "the same option again: no configure|programs -DFIXTURE_OPTION=ON|0|fixture built|fixture option"
    "the option left out goes back to its default|programs|0|fixture option: OFF|"
    "a target is built alone|programs fixture_target|0|fixture target built|fixture built"
    "another flavour, its own tree and the test list|debug|0|fixture option: OFF|"
    "an option that is not -D|programs -j8|2|unknown option '-j8'|fixture"
    "a -D without a name|programs -D|2|unknown option '-D'|fixture"
    "an unknown flavour|fast|2|unknown build flavour 'fast'|fixture"
)
for row in "${steps[@]}"; do
    IFS='|' read -r name arguments expected holds lacks <<<"$row"
    read -r -a args <<<"$arguments"
    status=0
    output="$("$tree/scripts/setup" "${args[@]}" 2>&1)" || status=$?
    if [ "$status" != "$expected" ] || [[ "$output" != *"$holds"* ]] ||
        { [ -n "$lacks" ] && [[ "$output" == *"$lacks"* ]]; }; then
        echo "FAIL: $name (setup $arguments): exit $status (wanted $expected), output:" >&2
        printf '%s\n' "$output" | sed 's/^/    /' >&2
        failures=$((failures + 1))
    fi
done
for flavour in programs debug; do
    if [ ! -f "$tree/build/$flavour/CMakeCache.txt" ]; then
        echo "FAIL: the flavour $flavour has no tree of its own under build/" >&2
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "setup: ${#steps[@]} steps as expected"
