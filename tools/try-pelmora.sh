#!/bin/sh
# Builds pelmora and converts examples/sample-sjis.txt (Shift_JIS, CR LF)
# with the bundled table, then shows the UTF-8 result. Needs no GoogleTest.
set -eu
cd "$(dirname "$0")/.."
sh tools/prereqs.sh --no-googletest
cmake --preset programs >/dev/null
cmake --build --preset programs --target pelmora >/dev/null
work=build/programs/try
mkdir -p "$work"
cp pelmora/conversionTable.bin "$work/"
# pelmora looks for its table at a fixed location first; until the kit is
# installed there is none, and it says so on one line before it takes the
# copy in the current directory.
status=0
(cd "$work" && ../pelmora/pelmora -LF ../../../examples/sample-sjis.txt sample-utf8.txt) \
  2> "$work/messages" || status=$?
if [ "$(cat "$work/messages")" = 'fopen(conversion_table, "rt")' ]; then
  echo "(no table is installed at pelmora's fixed location yet: it said so, then used"
  echo " the copy of conversionTable.bin in $work)"
else
  cat "$work/messages" >&2
fi
[ "$status" = 0 ] || exit "$status"
echo "--- $work/sample-utf8.txt:"
cat "$work/sample-utf8.txt"
