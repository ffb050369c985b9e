#!/bin/bash
# pelmora against its peers on three CP932 corpora with CR LF line ends that
# it makes itself (mixed Japanese text with markup, lines of kanji and kana,
# ASCII only), on a memory-backed folder where there is one:
#   - a plain copy of the input, dd bs=1M (the I/O limit; targets: pelmora
#     within 1.25x of it on mixed text, 1.6x on kanji lines, 0.8x on ASCII,
#     and within 1.5x on mixed text held to one core);
#   - cp of pelmora's own output, the same bytes written (target: within
#     1.1x on mixed text);
#   - iconv -f CP932 -t UTF-8 (targets: 6x as fast, 8x on kanji lines);
#   - Firefox's decoder, encoding_rs, from Debian's crate (target: 4x);
# each the median of alternating runs, with pelmora's peak memory (target:
# under 32 MiB), and the in-memory speed of each conversion kernel.
#   bench/pelmora.sh [MiB] [rounds]     (default 256 and 5; run on demand)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-256}
rounds=${2:-5}
. bench/common.sh
. bench/corpus.sh
build pelmora
cmake --build --preset release --target pelmora_kernels > /dev/null
pelmora=$PWD/build/release/pelmora/pelmora
kernels=$PWD/build/release/bench/pelmora_kernels
table=$PWD/pelmora/conversionTable.bin

# The encoding_rs peer, built offline from Debian's crate.
command -v cargo > /dev/null || sh tools/prereqs.sh cargo
[ -d /usr/share/cargo/registry ] && ls /usr/share/cargo/registry | grep -q '^encoding_rs-' ||
  sh tools/prereqs.sh librust-encoding-rs-dev
(cd bench/encoding_rs_peer && cargo build --release --quiet --target-dir "$PWD/../../build/encoding_rs_peer")
encoding_rs=$PWD/build/encoding_rs_peer/release/encoding_rs_peer

work=$(scratch pelmora-bench)
trap 'rm -rf "$work"' EXIT
echo "work folder: $work"

# corpus NAME KIND: 16 MiB of generated lines (bench/corpus.sh), repeated
# until the size asked for is reached (whole lines, so a little more).
corpus() {
  lines "$2" $((16 << 20)) > "$work/$1.unit"
  : > "$work/$1.txt"
  while [ "$(stat -c %s "$work/$1.txt")" -lt $((mib << 20)) ]; do
    cat "$work/$1.unit" >> "$work/$1.txt"
  done
  rm "$work/$1.unit"
}

# elapsed COMMAND...: wall-clock seconds of one run, its output discarded.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  echo "$EPOCHREALTIME - $start" | bc -l
}

command -v taskset > /dev/null || sh tools/prereqs.sh util-linux
cp "$table" "$work/"
cd "$work"
printf '\n%-7s %5s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %9s %9s %8s\n' corpus MiB pelmora '1 core' \
  'dd' 'cp out' iconv enc_rs 'vs dd' '1c/dd' 'vs cp' 'x iconv' 'x enc_rs' 'peak RSS'
for name in mixed kanji ascii; do
  corpus "$name" "$name"
  in=$name.txt
  cat "$in" > /dev/null
  for ((r = 0; r < rounds; r++)); do
    elapsed "$pelmora" -LF "$in" out.txt >> t.pelmora
    elapsed dd if="$in" of=copy.txt bs=1M status=none >> t.dd
    elapsed cp out.txt copy.txt >> t.cp
    elapsed taskset -c 0 "$pelmora" -LF "$in" out.txt >> t.one
    elapsed sh -c "iconv -f CP932 -t UTF-8 '$in' > iconv.txt" >> t.iconv
    elapsed "$encoding_rs" "$in" ers.txt >> t.ers
  done
  tp=$(median < t.pelmora); tone=$(median < t.one); tdd=$(median < t.dd); tcp=$(median < t.cp)
  tic=$(median < t.iconv); ters=$(median < t.ers)
  rss=$(/usr/bin/time -f %M "$pelmora" -LF "$in" out.txt 2>&1 >/dev/null | tail -1)
  printf '%-7s %5d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f | %7s %7s %7s %8sx %8sx %5.1f MiB\n' \
    "$name" $(($(stat -c %s "$in") >> 20)) "$tp" "$tone" "$tdd" "$tcp" "$tic" "$ters" \
    "$(ratio "$tp" "$tdd")" "$(ratio "$tone" "$tdd")" "$(ratio "$tp" "$tcp")" "$(ratio "$tic" "$tp")" \
    "$(ratio "$ters" "$tp")" "$(echo "$rss / 1024" | bc -l)"
  # The same bytes as iconv's, with the CRs dropped.
  tr -d '\r' < iconv.txt | cmp -s - out.txt || echo "  $name: pelmora's output differs from iconv's"
  "$kernels" conversionTable.bin "$in" > "kernels.$name"
  rm -f t.* "$in" out.txt copy.txt iconv.txt ers.txt
done
echo
echo "times in seconds, medians of $rounds alternating runs; 1 core: taskset -c 0"
echo "targets: vs dd <= 1.25 mixed, 1.6 kanji, 0.8 ascii; 1c/dd <= 1.5 mixed; vs cp <= 1.1 mixed;"
echo "         x iconv >= 6 (8 kanji); x enc_rs >= 4; peak RSS < 32 MiB"
echo
echo "each kernel alone, one thread, in memory (MB/s of input):"
for name in mixed kanji ascii; do
  echo "$name:"
  cat "kernels.$name"
done
