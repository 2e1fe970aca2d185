#!/usr/bin/env bash
# Checks every C++ file in git against the checked-in .clang-format with Debian's clang-format: lists
# the files whose formatting differs and exits 1 when there is one.
#   check-format.sh [--fix]   --fix rewrites them instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fix=0
[ "${1:-}" = "--fix" ] && fix=1
formatter=$(command -v clang-format || command -v clang-format-14 || true)
[ -n "$formatter" ] || { echo "clang-format is not installed (package clang-format)" >&2; exit 2; }

differ=0
while IFS= read -r -d '' file; do
  if [ "$fix" -eq 1 ]; then
    "$formatter" -i --style=file "$file"
  elif ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    differ=$((differ + 1))
  fi
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
           git ls-files -z -- '*.cpp' '*.h'
         else
           find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0
         fi)
if [ "$differ" -gt 0 ]; then
  echo "$differ file(s) differ from .clang-format ($($formatter --version | head -n 1));" \
       "scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
