#!/usr/bin/env bash
# The intro in a web browser: installs what is missing, builds the page into build-web/site/
# (index.html, korchid.js, korchid.wasm: any static host serves it) and serves it on
# http://127.0.0.1:8000/. --build-only stops after the build.
# The music module is made by the native korchid-modbuild, built in KORCHID_BUILD_DIR (default
# build/) unless KORCHID_MODBUILD names one; KORCHID_WEB_BUILD_DIR moves build-web/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *) echo "web.sh: unknown option '$1' (--build-only or nothing)" >&2; exit 2 ;;
esac

modbuild="${KORCHID_MODBUILD:-}"
if [ -z "$modbuild" ]; then
  KORCHID_MINIMAL=1 scripts/install-deps.sh
  native="${KORCHID_BUILD_DIR:-build}"
  [ -f "$native/build.ninja" ] || cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$native" --target korchid-modbuild
  modbuild="$(realpath "$native/korchid-modbuild")"
fi
scripts/install-web-deps.sh

web="${KORCHID_WEB_BUILD_DIR:-build-web}"
export NODE_PATH=/usr/share/nodejs  # node-acorn, for emscripten's optimiser
emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORCHID_MODBUILD="$modbuild" >/dev/null
cmake --build "$web"
echo "The page: $web/site/ ($(du -cb "$web"/site/* | tail -1 | cut -f1) bytes)"
[ "$build_only" = 1 ] && exit 0

echo "Serving it on http://127.0.0.1:8000/ (Ctrl+C stops)"
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$web/site"
