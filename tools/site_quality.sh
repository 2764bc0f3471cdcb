#!/usr/bin/env bash
# Builds and runs the contact-finding quality report: every labelled site of
# the folder given (default ../shared/sites, beside the repository) visited by
# the program's own site visit, one row per site, then precision and recall.
set -euo pipefail
cd "$(dirname "$0")/.."
sites="${1:-../shared/sites}"
[ -d build ] || cmake -S . -B build -DPEMBERLOX_TESTS=ON >/dev/null
cmake --build build -j2 --target site_quality >/dev/null
build/site_quality "$sites"
