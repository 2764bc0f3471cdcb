#!/usr/bin/env bash
# clang-format (the style in .clang-format) over the program's C++ files.
#   tools/format.sh           formats them in place
#   tools/format.sh --check   changes nothing; ends with status 1 and names
#                             each file that differs from the style
# The generated tables (*.inc) are left as their generators write them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format-19 --dry-run -Werror "${files[@]}"
else
  clang-format-19 -i "${files[@]}"
fi
