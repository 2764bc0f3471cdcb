#!/usr/bin/env bash
# Installs what is missing, builds Pemberlox and starts it. Arguments are
# passed to the program (for example: -no-window -port 0).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_missing build
cmake -S . -B build -DPEMBERLOX_TESTS=OFF -DPEMBERLOX_BENCH=OFF >/dev/null
cmake --build build -j2 --target pemberlox
exec build/pemberlox "$@"
