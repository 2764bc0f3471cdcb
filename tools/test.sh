#!/usr/bin/env bash
# Installs what is missing, checks the code's formatting, builds Pemberlox
# with its tests and runs every test, the page's tests in Chromium included;
# then builds again with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the unit tests under them, clang-tidy over the code and a minute of
# fuzzing per fuzz target; last, the unit tests under ThreadSanitizer. Each
# step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/sanitizer_build.sh
install_missing build test browser clang

step_times=()
step_start=$SECONDS
step_done() {
  step_times+=("$(printf '%5d s  %s' $((SECONDS - step_start)) "$1")")
  step_start=$SECONDS
}
trap 'printf "%s\n" "${step_times[@]}"' EXIT

tools/format.sh --check
step_done "formatting"

cmake -S . -B build -DPEMBERLOX_TESTS=ON -DPEMBERLOX_BENCH=ON >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
step_done "g++ build and tests"

# The page in Debian's Chromium against the program just built; pictures of
# each view land in build/browser-shots.
(cd tests/browser && npm ci --no-audit --no-fund >/dev/null && npm test)
step_done "browser tests"

configure_sanitizer_build
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 -L unit
step_done "clang build, unit tests under ASan and UBSan"

# clang-tidy reads the same build's compile commands.
tools/tidy.sh
step_done "clang-tidy"

# Coverage-guided fuzzing of every fuzz target under the sanitizers, a minute
# each, from a fixed random seed so that a run can be repeated.
PEMBERLOX_FUZZ_SEED=1 tools/fuzz.sh 60
step_done "fuzzing"

# The unit tests under ThreadSanitizer; tools/tsan.supp says what it leaves.
configure_thread_sanitizer_build
cmake --build build-tsan -j2
TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp halt_on_error=1" \
  ctest --test-dir build-tsan --output-on-failure -j2 -L unit
step_done "clang build, unit tests under TSan"
