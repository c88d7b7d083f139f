#!/usr/bin/env bash
# Builds the keymap.key reader's fuzz target with clang's libFuzzer and runs
# it. Usage: scripts/fuzz-keymap.sh [seconds]   (default 120)
# New inputs go to a scratch folder; the seeds in tests/fuzz/keymap_seeds
# (valid, empty, one byte too long, 999 and 1000 entries) stay as they are.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh" clang
seconds="${1:-120}"
out="${SCRIVLET_BUILD_DIR:-$here/build}/fuzz"
mkdir -p "$out/keymap_corpus"
qt_inc="$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)"
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$here/src" -I"$qt_inc" -I"$qt_inc/QtCore" -I"$qt_inc/QtGui" -I"$qt_inc/QtWidgets" \
  "$here/tests/fuzz/keymap_fuzz.cpp" "$here/src/options/KeyMap.cpp" "$here/src/app/Menus.cpp" \
  "$here/src/platform/Paths.cpp" \
  -lQt6Widgets -lQt6Gui -lQt6Core \
  -o "$out/keymap_fuzz"
cd "$out"
"$out/keymap_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -len_control=0 \
  "$out/keymap_corpus" "$here/tests/fuzz/keymap_seeds"
