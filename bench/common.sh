# Shared by the benchmark scripts (sourced, not run).

# best OUTPUT COMMAND...: the best of $BEST_OF (default 3) wall-clock times
# of COMMAND, in seconds, its standard output sent to OUTPUT.
best() {
  local out=$1 bestTime="" start end t
  shift
  for _ in $(seq "${BEST_OF:-3}"); do
    start=$(date +%s.%N)
    "$@" > "$out"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$bestTime" ] || [ "$(echo "$t < $bestTime" | bc -l)" = 1 ]; then bestTime=$t; fi
  done
  echo "$bestTime"
}

# build TARGET: the release build of one program; prints nothing.
build() {
  command -v /usr/bin/time > /dev/null || sh tools/prereqs.sh time
  command -v bc > /dev/null || sh tools/prereqs.sh bc
  cmake --preset release > /dev/null
  cmake --build --preset release --target "$1" > /dev/null
}

# scratch NAME: a new folder for a benchmark's files, on a memory-backed
# folder where there is one (disk writeback would blur the ratios); the
# caller removes it (trap 'rm -rf "$work"' EXIT).
scratch() {
  local base=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
  mktemp -d "$base/$1.XXXXXX"
}

# median: the median of the numbers on the standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ratio A B: A / B with two decimals.
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
