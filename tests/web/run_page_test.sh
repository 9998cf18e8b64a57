#!/usr/bin/env bash
# Installs the page test's tools when missing (chromium, puppeteer-core), then runs it.
# run_page_test.sh SITE_DIR KORCHID_CAPTURE WORK_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../../scripts/install-web-deps.sh" --test
exec node "$here/page_test.mjs" "$@"
