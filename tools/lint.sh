#!/bin/sh
# clang-tidy (the checks of .clang-tidy) over the kit's sources, and a check
# that they follow .clang-format. Exits non-zero on any finding.
#   tools/lint.sh [build-dir]   (a configured build with compile_commands.json,
#                                made with g++ or clang;
#                                default build/release)
set -eu
cd "$(dirname "$0")/.."
sh tools/prereqs.sh git clang-tidy clang-format
build=${1:-build/release}
[ -f "$build/compile_commands.json" ] || cmake --preset release >/dev/null
files=$(git ls-files 'pelmora/*.cpp' 'klep/*.cpp' 'vusk/*.cpp' 'tools/*.cpp' 'fuzz/*.cpp' 'tests/*.cpp' |
        grep -v -e '_win32\.cpp$' -e '^tests/windows/')  # the Windows-only sources build with the mingw presets
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.hpp')
# Only the findings: clang-tidy's count of the warnings it filtered is noise.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# shellcheck disable=SC2086
clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option $files > "$log" 2>&1 || status=$?
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
[ "$status" = 0 ] || exit "$status"
echo "lint: clean"
