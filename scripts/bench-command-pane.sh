#!/usr/bin/env bash
# Command pane throughput against xterm on the same X server.
#  - cat of a 50 MB text file, and yes | head -c 200M, in the pane: time until
#    the output ended, the longest stall of the interface thread, repaints;
#  - the same two commands in xterm of the same size, timed from start to exit.
# Usage: scripts/bench-command-pane.sh            (uses $DISPLAY, else starts Xvfb :97)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SCRIVLET_BUILD_DIR:-$here/build}"
"$here/scripts/deps.sh" xterm
"$here/scripts/build.sh" --target command_pane

work="$(mktemp -d)"
xvfb=""
cleanup() { rm -rf "$work"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:97
  sleep 1
fi

python3 - "$work/text.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    i = 0
    while f.tell() < 50 * 1024 * 1024:
        f.write("line %d: the quick brown fox jumps over the lazy dog 0123456789\n" % i)
        i += 1
PY

echo "== Scrivlet Command pane"
out="$("$build/bench/command_pane" "$work/text.txt" | tee /dev/stderr)"
size="$(echo "$out" | sed -n 's/^terminal \([0-9]*\) x \([0-9]*\)$/\1x\2/p')"

echo "== xterm ${size:-126x35}"
for cmd in "cat '$work/text.txt'" "yes | head -c 200M"; do
  start=$(date +%s.%N)
  xterm -geometry "${size:-126x35}" -e sh -c "$cmd" 2>/dev/null
  end=$(date +%s.%N)
  printf '%-28s %8.2f s\n' "$cmd" "$(python3 -c "print($end - $start)")"
done | sed "s|'$work/text.txt'|50 MB text file|"
