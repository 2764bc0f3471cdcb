#!/usr/bin/env bash
# Mutation fuzzing of every fuzz target (fuzz/*_fuzz.cpp) in the sanitizer
# build: each target's seeds are changed and run for SECONDS seconds (60 by
# default). An input that makes a target fail is kept as a new seed,
# fuzz/seeds/<target>/crash-<hash>, so that the seed replay in ctest runs it
# from then on; the script then ends with status 1.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
# PEMBERLOX_FUZZ_SEED sets the random seed (else one is drawn and printed).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n%_fuzz}")
  done
fi

source tools/sanitizer_build.sh
configure_sanitizer_build
cmake --build build-asan -j2 --target "${targets[@]/%/_fuzz_mutate}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
faults=0
for t in "${targets[@]}"; do
  seed=${PEMBERLOX_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
  input="$scratch/$t.input"
  echo "== $t: ${seconds} s, random seed $seed"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-asan/${t}_fuzz_mutate" -seconds "$seconds" -seed "$seed" -scratch "$input" \
    "fuzz/seeds/$t" >"$scratch/$t.log" 2>&1; then
    tail -n 1 "$scratch/$t.log"
    continue
  fi
  faults=$((faults + 1))
  tail -n 40 "$scratch/$t.log"
  if [ -f "$input" ]; then
    kept="fuzz/seeds/$t/crash-$(sha1sum "$input" | cut -c1-16)"
    mv "$input" "$kept"
    echo "FAULT in $t; the input is kept as $kept"
  else
    echo "FAULT in $t with no input left behind (a leak at exit?)"
  fi
done
[ "$faults" -eq 0 ]
