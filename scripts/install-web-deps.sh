#!/usr/bin/env bash
# Installs what the browser build needs: Debian's emscripten and node-acorn (its optimiser's
# parser). With --test also what the page test needs: Debian's chromium and puppeteer-core,
# pinned in tests/web/package-lock.json (puppeteer-core never fetches a browser of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
test_tools=0
case "${1:-}" in
  --test) test_tools=1 ;;
  "") ;;
  *) echo "install-web-deps.sh: unknown option '$1' (--test or nothing)" >&2; exit 2 ;;
esac

packages=(emscripten node-acorn)
[ "$test_tools" = 1 ] && packages+=(chromium)
# Debian's nodejs comes without npm; a nodejs of another origin brings its own.
[ "$test_tools" = 1 ] && ! command -v npm >/dev/null && packages+=(npm)

# shellcheck source=scripts/apt-packages.sh
source scripts/apt-packages.sh
install_missing_packages "${packages[@]}"

if [ "$test_tools" = 1 ]; then
  # npm ci again only when the lock file changed since the last install.
  installed=tests/web/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ tests/web/package-lock.json -nt "$installed" ]; then
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
