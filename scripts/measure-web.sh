#!/usr/bin/env bash
# The page's weight and speed: builds the site (scripts/web.sh --build-only), then prints the
# site's size before compression and, over SECONDS (default 10) of the real-time page in
# headless Chromium, its frames a second and the share of one core it costs; then the same
# for a bare canvas of the page's size that only changes 70 times a second (what the browser
# spends on showing any such picture) and the page's share beyond it.
# measure-web.sh [SECONDS [SCREENSHOT.png]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build-only >/dev/null
scripts/install-web-deps.sh --test
site="${KORCHID_WEB_BUILD_DIR:-build-web}/site"
echo "site: $(du -cb "$site"/* | tail -1 | cut -f1) bytes ($(ls "$site" | tr '\n' ' '))"
node tests/web/measure_page.mjs "$site" "${1:-10}" ${2:+"$(realpath -m "$2")"}
