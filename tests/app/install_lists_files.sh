#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the programs, the menu entry, the icon in
# every size and the man pages, each in its standard place, and nothing else. Arguments after
# the build folder run the programs (an emulator, for a cross build).
set -u
build="$1"
run=("${@:2}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
expected=$(cat <<'LIST'
bin/korchid
bin/korchid-capture
bin/korchid-modbuild
bin/korchid-play
bin/opl2-render
share/applications/korchid.desktop
share/icons/hicolor/128x128/apps/korchid.png
share/icons/hicolor/16x16/apps/korchid.png
share/icons/hicolor/24x24/apps/korchid.png
share/icons/hicolor/256x256/apps/korchid.png
share/icons/hicolor/32x32/apps/korchid.png
share/icons/hicolor/48x48/apps/korchid.png
share/icons/hicolor/64x64/apps/korchid.png
share/man/man1/korchid-capture.1
share/man/man1/korchid-modbuild.1
share/man/man1/korchid-play.1
share/man/man1/opl2-render.1
share/man/man6/korchid.6
LIST
)
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { echo "installed:"; echo "$actual"; diff <(echo "$expected") <(echo "$actual"); exit 1; }
# The programs run from there; each icon is a PNG of its size; the man page is korchid's.
"${run[@]}" "$prefix/bin/korchid" --version >/dev/null || { echo "the installed korchid does not run"; exit 1; }
for size in 16 24 32 48 64 128 256; do
  header=$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/korchid.png" | tr -d ' \n')
  [ "$header" = "$(printf '%08x%08x' "$size" "$size")" ] || { echo "icon $size: header $header"; exit 1; }
done
grep -q "^\.TH KORCHID \"6\"" "$prefix/share/man/man6/korchid.6" || { echo "korchid.6 is not section 6"; exit 1; }
grep -q "^Exec=korchid$" "$prefix/share/applications/korchid.desktop" || { echo "bad desktop file"; exit 1; }
echo "installed $(wc -l <<<"$expected") files"
