#!/usr/bin/env bash
# Formats C and C++ sources with the tree's .clang-format.
#   scripts/format.sh            files changed against main (committed or not)
#   scripts/format.sh FILE...    the given files
#   scripts/format.sh --all      every tracked source
#   scripts/format.sh --check    every tracked source, changing nothing; fails on a difference
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=${CLANG_FORMAT:-clang-format}
sources() { grep -E '\.(c|cc|cpp|h|hpp)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done || true; }
case "${1:-}" in
--all) mapfile -t files < <(git ls-files | sources) ;;
--check)
  mapfile -t files < <(git ls-files | sources)
  [ "${#files[@]}" -eq 0 ] && exit 0
  exec "$fmt" --dry-run --Werror "${files[@]}"
  ;;
"")
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "$base"; git ls-files --others --exclude-standard; } | sort -u | sources)
  ;;
*) files=("$@") ;;
esac
[ "${#files[@]}" -eq 0 ] && exit 0
"$fmt" -i "${files[@]}"
