#!/bin/bash
# What a run on a small file costs, as in a batch loop over a folder: 400
# files of about 4,000 bytes of Japanese text in CP932 with CR LF (whole
# lines from bench/corpus.sh's generator), the table in the current folder
# and none at the fixed location, each output written to a file beside its
# input, on a memory-backed folder where there is one. For each program, the
# time per file against its peers, medians of alternating rounds (targets:
# each program at most 1.2x `cat f > out`; pelmora no slower than iconv, vusk
# no slower than `xxd -p -c 20`), and where valgrind is installed the
# instructions of one run (targets: pelmora 1.5 M, vusk 0.6 M, klep -x in a
# folder of 20 entries 0.6 M).
#   bench/startup.sh [rounds]     (default 7; run on demand)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
. bench/common.sh
. bench/corpus.sh
command -v xxd > /dev/null || sh tools/prereqs.sh xxd
build pelmora
build vusk
build klep
bin=$PWD/build/release

work=$(scratch startup-bench)
trap 'rm -rf "$work"' EXIT
cp pelmora/conversionTable.bin "$work/"
cd "$work"
# 400 files of whole lines, each about 4,000 bytes.
lines mixed $((1700 << 10)) | awk -v RS='\n' -v ORS='\n' '
  { text = text $0 ORS; if (length(text) >= 3900) { printf "%s", text > sprintf("f%03d.txt", n++); text = "" } }
  n == 400 { exit }'
ls f*.txt > files
"$bin/pelmora/pelmora" -LF f000.txt probe.out 2>&1 | grep -q fopen ||
  echo "note: a table is installed at pelmora's fixed location; the runs use it"
mkdir listed
for i in $(seq 20); do printf 'x%.0s' $(seq $((i * 5))) > "listed/err$i.txt"; done

# perFile COMMAND: runs COMMAND once for each file, the file's name its
# argument, and prints the seconds per file.
perFile() {
  local start=$EPOCHREALTIME
  while read -r f; do "$@" "$f"; done < files
  echo "($EPOCHREALTIME - $start) / 400" | bc -l
}
pelmoraRun() { "$bin/pelmora/pelmora" -LF "$1" "$1.out" 2> /dev/null; }
iconvRun() { iconv -f CP932 -t UTF-8 "$1" -o "$1.out"; }
catRun() { cat "$1" > "$1.out"; }
vuskRun() { "$bin/vusk/vusk" -m2147483647 "$1" > "$1.hex"; }
xxdRun() { xxd -p -c 20 "$1" > "$1.hex"; }
klepRun() { (cd listed && "$bin/klep/klep" -x); }
trueRun() { /bin/true; }

for ((r = 0; r < rounds; r++)); do
  for run in pelmoraRun iconvRun catRun vuskRun xxdRun klepRun trueRun; do
    perFile "$run" >> "t.$run"
  done
done
ms() { printf '%.3f' "$(echo "$1 * 1000" | bc -l)"; }
for run in pelmoraRun iconvRun catRun vuskRun xxdRun klepRun trueRun; do
  eval "t_$run=$(median < "t.$run")"
done
echo "time per file, medians of $rounds alternating rounds over 400 files (ms):"
printf '  pelmora -LF f out     %s   iconv %s   cat f > out %s   x cat %s   x iconv %s\n' \
  "$(ms "$t_pelmoraRun")" "$(ms "$t_iconvRun")" "$(ms "$t_catRun")" \
  "$(ratio "$t_pelmoraRun" "$t_catRun")" "$(ratio "$t_pelmoraRun" "$t_iconvRun")"
printf '  vusk -m2147483647 f   %s   xxd -p -c 20 %s   x cat %s   x xxd %s\n' \
  "$(ms "$t_vuskRun")" "$(ms "$t_xxdRun")" "$(ratio "$t_vuskRun" "$t_catRun")" \
  "$(ratio "$t_vuskRun" "$t_xxdRun")"
printf '  klep -x (20 entries)  %s   /bin/true %s   x cat %s\n' \
  "$(ms "$t_klepRun")" "$(ms "$t_trueRun")" "$(ratio "$t_klepRun" "$t_catRun")"
echo "targets: each at most 1.2x cat; pelmora at most 1.0x iconv; vusk at most 1.0x xxd"

if command -v valgrind > /dev/null; then
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
  echo "instructions of one run (valgrind's callgrind, the dynamic loader included):"
  echo "  pelmora $(count "$bin/pelmora/pelmora" -LF f000.txt one.out)   iconv $(count iconv -f CP932 -t UTF-8 f000.txt -o one.out)   cat $(count cat f000.txt)"
  echo "  vusk $(count "$bin/vusk/vusk" -m2147483647 f000.txt)   xxd $(count xxd -p -c 20 f000.txt)"
  echo "  klep -x $(cd listed && count "$bin/klep/klep" -x)"
  echo "targets: pelmora 1.5 M, vusk 0.6 M, klep -x 0.6 M"
fi
