#!/bin/bash
# Many files in one call (pelmora's folder form) against one run per file:
# 1,000 files of about 4,000 bytes of Japanese text in CP932 (whole lines
# from bench/corpus.sh's generator; target: the one call at most a third of
# the 1,000 runs), and 8 files of 16 MiB (target: the same time, 1.00x).
# The table is in the current folder, on a memory-backed folder where there
# is one; medians of alternating rounds.
#   bench/folder.sh [rounds]     (default 7; run on demand)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
. bench/common.sh
. bench/corpus.sh
build pelmora
pelmora=$PWD/build/release/pelmora/pelmora

work=$(scratch folder-bench)
trap 'rm -rf "$work"' EXIT
cp pelmora/conversionTable.bin "$work/"
cd "$work"
mkdir small large out
lines mixed $((4200 << 10)) | awk -v RS='\n' -v ORS='\n' '
  { text = text $0 ORS; if (length(text) >= 3900) { printf "%s", text > sprintf("small/f%04d.txt", n++); text = "" } }
  n == 1000 { exit }'
lines mixed $((16 << 20)) > large/l0.txt
for i in 1 2 3 4 5 6 7; do cp large/l0.txt "large/l$i.txt"; done

oneCall() { "$pelmora" -LF "$1"/*.txt out 2> /dev/null; }
eachRun() { for f in "$1"/*.txt; do "$pelmora" -LF "$f" "out/${f##*/}" 2> /dev/null; done; }
seconds() { local start=$EPOCHREALTIME; "$@"; echo "$EPOCHREALTIME - $start" | bc -l; }

for ((r = 0; r < rounds; r++)); do
  for set in small large; do
    seconds oneCall "$set" >> "t.one.$set"
    seconds eachRun "$set" >> "t.each.$set"
  done
done
# The two ways write the same bytes.
mkdir one each
"$pelmora" -LF small/*.txt one 2> /dev/null
for f in small/*.txt; do "$pelmora" -LF "$f" "each/${f##*/}" 2> /dev/null; done
diff -r -q one each > /dev/null && same=yes || same=no

ms() { printf '%8.1f' "$(echo "$1 * 1000" | bc -l)"; }
echo "one call against a run per file, medians of $rounds alternating rounds (ms):"
for set in small large; do
  one=$(median < "t.one.$set")
  each=$(median < "t.each.$set")
  case $set in
    small) what="1,000 files of 4 KB"; target="target <= 0.33" ;;
    large) what="8 files of 16 MiB  "; target="target 1.00" ;;
  esac
  printf '  %s  one call %s   a run each %s   %sx (%s)\n' "$what" "$(ms "$one")" "$(ms "$each")" \
    "$(ratio "$one" "$each")" "$target"
done
echo "same bytes either way: $same"
