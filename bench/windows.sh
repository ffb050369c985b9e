#!/bin/bash
# The Windows programs, 32-bit and 64-bit, under the project's wine root
# (tools/wine-sid.sh), on MiB of mixed Japanese CP932 text with CR LF:
#   - pelmora.exe -LF on both cores and on one (its affinity set to one
#     processor before it starts), against copy_blocks.exe, a plain
#     fread/fwrite copy of pelmora's own output in 1 MiB blocks built with
#     the same toolchain (targets: 32-bit at most 1.5x the copy, 64-bit at
#     most 1.3x; on two cores at most 0.7x the time on one), and a run on
#     1,000 bytes: what starting a process costs under wine, which no thread
#     shares (the last column leaves it out of both times);
#   - each kernel alone, one thread, in memory (pelmora_kernels.exe);
#   - what a wait costs, a turn passed between two threads that sleep and
#     between two that stay awake (wait_cost.exe), beside the same program
#     built for Linux: wine's waits go through its server.
# Times are medians of alternating runs, taken inside one wine process
# (bench/windows_timer.cpp), so that wine's own start is not in them.
#   bench/windows.sh [MiB] [rounds]     (default 128 and 7; run on demand, as root)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-128}
rounds=${2:-7}
. bench/common.sh
. bench/corpus.sh
sh tools/prereqs.sh bc g++-mingw-w64-i686 g++-mingw-w64-x86-64 > /dev/null
sh tools/wine-sid.sh setup > /dev/null
for preset in mingw-i686 mingw-x86_64; do
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" --target pelmora pelmora_kernels copy_blocks windows_timer \
    wait_cost > /dev/null
done
cmake --preset release > /dev/null
cmake --build --preset release --target wait_cost > /dev/null

work=$(scratch windows-bench)
trap 'rm -rf "$work"' EXIT
for preset in mingw-i686 mingw-x86_64; do
  bits=${preset#mingw-}
  cp "build/$preset/pelmora/pelmora.exe" "$work/pelmora-$bits.exe"
  cp "build/$preset/bench/pelmora_kernels.exe" "$work/kernels-$bits.exe"
  cp "build/$preset/bench/copy_blocks.exe" "$work/copy-$bits.exe"
  cp "build/$preset/bench/windows_timer.exe" "$work/timer-$bits.exe"
  cp "build/$preset/bench/wait_cost.exe" "$work/wait-$bits.exe"
done
cp build/release/bench/wait_cost "$work/wait-linux"
cp pelmora/conversionTable.bin "$work/"
wine=$PWD/tools/wine-sid.sh
cd "$work"
lines mixed $((16 << 20)) > unit.txt
: > in.txt
while [ "$(stat -c %s in.txt)" -lt $((mib << 20)) ]; do cat unit.txt >> in.txt; done
head -c 1000 in.txt > small.txt
rm unit.txt

printf '\n%-8s %9s %9s %9s %9s | %8s %8s %9s\n' build 'pelmora' '1 core' 'copy' 'start' 'x copy' \
  '2c/1c' 'past start'
for bits in i686 x86_64; do
  # The output once, for the copy to copy.
  sh "$wine" run "pelmora-$bits.exe" -LF in.txt out.txt > /dev/null 2>&1
  times=$(sh "$wine" run "timer-$bits.exe" "$rounds" "pelmora-$bits.exe -LF in.txt out.txt" \
    "@1 pelmora-$bits.exe -LF in.txt out.txt" "copy-$bits.exe out.txt copy.txt" \
    "pelmora-$bits.exe -LF small.txt small-out.txt" 2>/dev/null | tr -d '\r')
  read -r tp tone tcopy tstart <<< "$(echo $times)"
  cmp -s out.txt copy.txt || echo "  $bits: the copy differs from pelmora's output"
  printf '%-8s %6s ms %6s ms %6s ms %6s ms | %7sx %7sx %8sx\n' "$bits" "$tp" "$tone" "$tcopy" \
    "$tstart" "$(ratio "$tp" "$tcopy")" "$(ratio "$tp" "$tone")" \
    "$(ratio "$(echo "$tp - $tstart" | bc -l)" "$(echo "$tone - $tstart" | bc -l)")"
done
echo
echo "$mib MiB of mixed text, medians of $rounds alternating runs inside wine"
echo "targets: x copy <= 1.5 (i686), 1.3 (x86_64); 2c/1c <= 0.7"
echo "start: pelmora on 1,000 bytes; past start: 2c/1c with the start taken from both"
echo
echo "each kernel alone, one thread, in memory (MB/s of input):"
for bits in i686 x86_64; do
  echo "$bits:"
  sh "$wine" run "kernels-$bits.exe" conversionTable.bin in.txt 2>/dev/null | tr -d '\r'
done
echo
echo "what a wait costs (a turn passed between two threads; medians):"
for bits in i686 x86_64; do
  echo "$bits, under wine:"
  sh "$wine" run "wait-$bits.exe" 2>/dev/null | tr -d '\r'
done
echo "the same on Linux:"
./wait-linux
