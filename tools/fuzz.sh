#!/usr/bin/env bash
# Coverage-guided fuzzing (libFuzzer) of every fuzz target (fuzz/*_fuzz.cpp)
# in the sanitizer build: each target starts from its seeds and runs for
# SECONDS seconds (60 by default). An input that makes a target fail is kept
# as a new seed, fuzz/seeds/<target>/crash-<hash>, so that the seed replay in
# ctest runs it from then on; the script then ends with status 1. The inputs
# libFuzzer finds along the way go to a scratch folder, not into the seeds.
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
cmake --build build-asan -j2 --target "${targets[@]/%/_fuzz}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
faults=0
for t in "${targets[@]}"; do
  seed=${PEMBERLOX_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
  corpus="$scratch/$t.corpus"
  mkdir -p "$corpus"
  echo "== $t: ${seconds} s, random seed $seed"
  # -timeout: one input running longer than that is a fault (sanitizer builds
  # are slow); -max_len: inputs up to a megabyte, as large as real pages.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-asan/${t}_fuzz" -max_total_time="$seconds" -seed="$seed" -timeout=30 \
    -max_len=1048576 -dict=fuzz/tokens.dict -print_final_stats=1 \
    -artifact_prefix="$scratch/$t-" "$corpus" "fuzz/seeds/$t" >"$scratch/$t.log" 2>&1; then
    # The last coverage report and the run's total.
    { grep 'cov: ' "$scratch/$t.log" | tail -n 1; grep '^Done' "$scratch/$t.log"; } || true
    continue
  fi
  faults=$((faults + 1))
  tail -n 40 "$scratch/$t.log"
  input=$(ls "$scratch/$t-"* 2>/dev/null | head -n 1 || true)
  if [ -n "$input" ]; then
    kept="fuzz/seeds/$t/crash-$(sha1sum "$input" | cut -c1-16)"
    mv "$input" "$kept"
    echo "FAULT in $t; the input is kept as $kept"
  else
    echo "FAULT in $t with no input left behind"
  fi
done
[ "$faults" -eq 0 ]
