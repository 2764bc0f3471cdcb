#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) over every source file of the
# program, its tests, fuzz targets and tools, two files at a time, with the
# compile commands of the clang sanitizer build (configured here if needed;
# nothing is built). Ends with status 1 on any finding.
#
#   tools/tidy.sh [FILE...]     (every file when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/sanitizer_build.sh
[ -f build-asan/compile_commands.json ] || configure_sanitizer_build

if [ $# -eq 0 ]; then
  # The program's own sources only: the generated ones in the build folder
  # (embedded files) are left out.
  set -- "^$PWD/(src|fuzz|bench|tests|tools)/.*\\.cpp\$"
else
  set -- "${@/#/^$PWD/}"
fi
# The counts of warnings in system headers, which are not shown, are noise.
set +e
run-clang-tidy-19 -p build-asan -j 2 -quiet -clang-tidy-binary clang-tidy-19 "$@" 2>&1 |
  grep -Ev '^[0-9]+ warnings? generated|^Suppressed [0-9]+ warnings|^Use -header-filter|^$'
exit "${PIPESTATUS[0]}"
