#!/usr/bin/env bash
# Holds every C++ file of the tree to .clang-format, as clang-format 14 lays it
# out (another version lays some lines out differently). With --fix it
# reformats them instead.
#
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
mapfile -t files < <(find include src tests tools bench fuzz examples samples \
                       -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = "--fix" ]; then
  # Twice: on a few lines clang-format settles only on its second pass.
  "$format" -i "${files[@]}"
  "$format" -i "${files[@]}"
  exit 0
fi
if ! report=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "check-format.sh: these files are not in the project's style" \
       "(bash scripts/check-format.sh --fix lays them out):" >&2
  sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: error: .*/  \1/p' <<< "$report" | sort -u >&2
  echo "the first places:" >&2
  head -n 12 <<< "$report" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} C++ files in the project's style"
