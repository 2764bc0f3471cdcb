#!/usr/bin/env bash
# Installs what is missing, builds Pemberlox with its tests and runs every
# test, the page's tests in Chromium included; then builds again with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit tests
# under them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/sanitizer_build.sh
install_missing build test browser clang

cmake -S . -B build -DPEMBERLOX_TESTS=ON -DPEMBERLOX_BENCH=ON >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

# The page in Debian's Chromium against the program just built; pictures of
# each view land in build/browser-shots.
(cd tests/browser && npm ci --no-audit --no-fund >/dev/null && npm test)

configure_sanitizer_build
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 -L unit

# Coverage-guided fuzzing of every fuzz target under the sanitizers, a minute
# each, from a fixed random seed so that a run can be repeated.
PEMBERLOX_FUZZ_SEED=1 tools/fuzz.sh 60
