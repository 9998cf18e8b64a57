#!/usr/bin/env bash
# The committed style (clang-format) and the checker set (clang-tidy, .clang-tidy) over
# every C++ file of the project. Needs a configured build folder for compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/opl2/data/')

echo "clang-format: ${#files[@]} files"
clang-format --dry-run --Werror "${files[@]}"

echo "clang-tidy"
mapfile -t sources < <(printf '%s\n' "${files[@]}" | grep '\.cpp$' | grep -v '^fuzz/')
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# clang-tidy's own exit status is not used (xargs folds it into 123 for any finding): the
# findings are what counts.
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$report" 2>/dev/null || true
if grep -E "warning:|error:" "$report"; then
  echo "clang-tidy found problems"
  exit 1
fi
echo "clean"
