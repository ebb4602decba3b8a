#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says; lists the files.
# scripts/check_format.sh --fix formats them instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=$(clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|h):' | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted (run scripts/check_format.sh --fix):"
  echo "$bad" | sed 's/:$//; s/^/  /'
  exit 1
fi
