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
mapfile -t sources < <(printf '%s\n' "${files[@]}" | grep '\.cpp$' | grep -v -e '^fuzz/' -e '^host/web/' -e '^app/page/')
mapfile -t web_sources < <(printf '%s\n' "${files[@]}" | grep -e '^host/web/.*\.cpp$' -e '^app/page/.*\.cpp$')
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# clang-tidy's own exit status is not used (xargs folds it into 123 for any finding): the
# findings are what counts.
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$report" 2>/dev/null || true

# The browser host and the page's program compile only for the browser: its commands come from an emscripten
# configuration (the web test's), the headers from emscripten's own library tree. For the
# wasm target the static-initializer check takes the intro's extern declarations for
# definitions; the native pass checks those headers.
web="$build/web"
if [ ! -f "$web/compile_commands.json" ]; then
  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORCHID_MODBUILD="$(realpath "$build/korchid-modbuild")" >/dev/null
fi
sysroot=/usr/share/emscripten/cache/sysroot
printf '%s\n' "${web_sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$web" --quiet --checks=-bugprone-dynamic-static-initializers \
    --extra-arg=--target=wasm32-unknown-emscripten \
    --extra-arg=--sysroot=$sysroot --extra-arg=-isystem$sysroot/include/c++/v1 \
    --extra-arg=-isystem$sysroot/include --extra-arg=-D__EMSCRIPTEN__ >>"$report" 2>/dev/null || true
if grep -E "warning:|error:" "$report"; then
  echo "clang-tidy found problems"
  exit 1
fi
echo "clean"
