#!/usr/bin/env bash
# Kills the editor with SIGKILL at random moments and checks what survives.
#   scripts/crash-loops.sh saves   [n]  kill -9 during saves of a 20 MB file
#                                       (normal folder, two hard links, a
#                                       writable file in a read-only folder):
#                                       afterwards the folders hold only the
#                                       user's files, each whole (old or new)
#   scripts/crash-loops.sh typing  [n]  kill -9 while typing continuously:
#                                       prints how many seconds of typing the
#                                       recovery copy was behind
#   scripts/crash-loops.sh undo    [n]  type, wait for the copy, undo to the
#                                       saved text, kill -9: no copy is left
#   scripts/crash-loops.sh hostile      session.xml as a FIFO, a link to
#                                       /dev/zero, nested 300,000 deep; a
#                                       recovery copy that is a FIFO: the
#                                       editor still starts
# Runs under its own Xvfb display (SCRIVLET_DISPLAY, default :11) with a
# private HOME below SCRIVLET_SCRATCH (default /tmp/scrivlet-crash); needs
# xdotool. Started as root it runs as "nobody", so that a read-only folder
# means something.
set -uo pipefail
if [ "$(id -u)" = 0 ]; then
  "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/deps.sh" xdotool >/dev/null
  # Prepared as root: a file that belongs to root and that nobody may write
  # through its group (a save cannot give a new file that owner).
  scratch="${SCRIVLET_SCRATCH:-/tmp/scrivlet-crash}"
  rm -rf "$scratch"
  mkdir -p "$scratch/work/owned"
  if [ "$1" = saves ]; then
    python3 - "$scratch/work/original.txt" <<'PY'
import sys
line = b"%07d the quick brown fox jumps over the lazy dog 0123456789 abcdefghij\n"
with open(sys.argv[1], "wb") as f:
    for i in range(20 * 1024 * 1024 // 80):
        f.write(line % i)
PY
    cp "$scratch/work/original.txt" "$scratch/work/owned/big.txt"
  fi
  chown -R nobody:nogroup "$scratch"
  [ -f "$scratch/work/owned/big.txt" ] && chown root:nogroup "$scratch/work/owned/big.txt" &&
    chmod 664 "$scratch/work/owned/big.txt"
  SCRIVLET_PREPARED=1 exec setpriv --reuid=nobody --regid=nogroup --init-groups -- "$0" "$@"
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${SCRIVLET_BUILD_DIR:-$here/build}/bin/scrivlet"
mode="${1:?saves|typing|undo|hostile}"
count="${2:-30}"
display="${SCRIVLET_DISPLAY:-:11}"
scratch="${SCRIVLET_SCRATCH:-/tmp/scrivlet-crash}"
command -v xdotool >/dev/null || { echo "crash-loops: xdotool missing" >&2; exit 2; }

[ -n "${SCRIVLET_PREPARED:-}" ] || rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime" "$scratch/tmp" "$scratch/work"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
export TMPDIR="$scratch/tmp" DISPLAY="$display" QT_QPA_PLATFORM=xcb
config="$XDG_CONFIG_HOME/scrivlet"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; [ -n "${editor:-}" ] && kill -9 $editor 2>/dev/null' EXIT
sleep 1

editor=""
# Starts the editor on the given files and waits for its window.
start() {
  "$bin" "$@" >>"$scratch/editor.log" 2>&1 &
  editor=$!
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --pid "$editor" 2>/dev/null | tail -1)
    [ -n "$window" ] && break
    kill -0 "$editor" 2>/dev/null || break
    sleep 0.25
  done
  [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
  [ -n "$window" ]
}
kill9() { kill -9 "$editor" 2>/dev/null; wait "$editor" 2>/dev/null; editor=""; }
# A clean start and exit: the start-up clean-up runs, nothing is restored.
cleanup_start() {
  start >/dev/null || true
  sleep 2
  # Any restore question is declined (Escape), then the editor is ended.
  xdotool key --clearmodifiers Escape 2>/dev/null
  sleep 0.5
  kill -TERM "$editor" 2>/dev/null; wait "$editor" 2>/dev/null; editor=""
}
rand_ms() { echo $(( RANDOM % $1 )); }

case "$mode" in
saves)
  [ -f "$scratch/work/original.txt" ] || python3 - "$scratch/work/original.txt" <<'PY'
import sys
line = b"%07d the quick brown fox jumps over the lazy dog 0123456789 abcdefghij\n"
with open(sys.argv[1], "wb") as f:
    for i in range(20 * 1024 * 1024 // 80):
        f.write(line % i)
PY
  mkdir -p "$scratch/work/normal" "$scratch/work/links" "$scratch/work/locked"
  cp "$scratch/work/original.txt" "$scratch/work/normal/big.txt"
  cp "$scratch/work/original.txt" "$scratch/work/links/big.txt"
  ln "$scratch/work/links/big.txt" "$scratch/work/links/other-name.txt"
  cp "$scratch/work/original.txt" "$scratch/work/locked/big.txt"
  chmod 555 "$scratch/work/locked"
  kills=0; whole=0; newer=0
  for i in $(seq 1 "$count"); do
    folders="normal links locked"
    [ -f "$scratch/work/owned/big.txt" ] && folders="$folders owned"
    set -- $folders
    shift $(( i % $# ))
    target="$scratch/work/$1/big.txt"
    if ! start "$target"; then echo "start $i failed" >&2; kill9; continue; fi
    sleep 1.5
    xdotool key --clearmodifiers ctrl+Home; xdotool type --delay 20 "x"
    xdotool key --clearmodifiers ctrl+s
    # Anywhere in the save: a 20 MB save takes from a fraction of a second
    # (renamed) to a few seconds (copied first, then written in place).
    ms=$(rand_ms 3000)
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill9; kills=$((kills + 1))
    cleanup_start
  done
  cleanup_start
  for d in normal links locked owned; do
    [ -d "$scratch/work/$d" ] && echo "folder $d: $(ls -A "$scratch/work/$d" | tr '\n' ' ')"
  done
  python3 - "$scratch/work" <<'PY'
import sys, os
base = sys.argv[1]
orig = open(os.path.join(base, "original.txt"), "rb").read()
bad = 0
for d in ("normal", "links", "locked", "owned"):
    if not os.path.exists(os.path.join(base, d, "big.txt")):
        continue
    data = open(os.path.join(base, d, "big.txt"), "rb").read()
    body = data.lstrip(b"x")
    ok = body == orig
    print(f"{d}/big.txt: {'whole' if ok else 'DAMAGED'}, {len(data) - len(body)} saved edits")
    bad += not ok
l1 = os.stat(os.path.join(base, "links", "big.txt")); l2 = os.stat(os.path.join(base, "links", "other-name.txt"))
print("hard links still one file:", l1.st_ino == l2.st_ino and l1.st_nlink == 2)
o = os.path.join(base, "owned", "big.txt")
if os.path.exists(o):
    print("owned file still root's:", os.stat(o).st_uid == 0)
sys.exit(1 if bad else 0)
PY
  status=$?
  echo "backup folder: $(ls -A "$config/backup" 2>/dev/null | wc -l) files; temporary folders: $(ls -A "$TMPDIR" | wc -l)"
  echo "kills: $kills"
  chmod 755 "$scratch/work/locked"
  exit $status
  ;;
typing)
  : >"$scratch/work/typed.txt"
  results="$scratch/typing-results.txt"; : >"$results"
  for i in $(seq 1 "$count"); do
    rm -rf "$config/recovery"
    if ! start "$scratch/work/typed.txt"; then echo "start $i failed" >&2; kill9; continue; fi
    sleep 1
    log="$scratch/typing-$i.log"; : >"$log"
    stop_after=$(( 5 + RANDOM % 20 ))
    began=$(date +%s.%N)
    n=0
    while :; do
      n=$((n + 1))
      token=$(printf "w%05d " "$n")
      xdotool type --delay 30 "$token"
      echo "$(date +%s.%N) ${token% }" >>"$log"
      if python3 -c "import sys,time; sys.exit(0 if time.time()-$began > $stop_after else 1)"; then break; fi
      sleep 0.$(( 200 + RANDOM % 600 ))
    done
    killed=$(date +%s.%N)
    run=$(ls -d "$config"/recovery/run-* 2>/dev/null | head -1)
    kill9
    python3 - "$log" "$killed" "$run" >>"$results" <<'PY'
import sys, os, re, glob
log, killed, run = sys.argv[1], float(sys.argv[2]), sys.argv[3]
typed = [(float(t), w) for t, w in (l.split() for l in open(log))]
text = b""
for f in glob.glob(os.path.join(run, "doc-*.rec")) if run else []:
    text = open(f, "rb").read().split(b"\n", 1)[1]
words = re.findall(rb"w\d{5}", text)
last = words[-1].decode() if words else None
when = {w: t for t, w in typed}
lost = killed - when[last] if last in when else killed - typed[0][0]
print(f"{killed - typed[0][0]:.1f} {lost:.1f} {len(words)} {len(typed)}")
PY
    tail -1 "$results"
  done
  python3 - "$results" <<'PY'
import sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
lost = sorted(r[1] for r in rows)
print(f"runs: {len(rows)}; typing before the kill {min(r[0] for r in rows):.0f}-{max(r[0] for r in rows):.0f} s; "
      f"seconds of typing lost: median {lost[len(lost)//2]:.1f}, worst {lost[-1]:.1f}; "
      f"runs losing everything: {sum(1 for r in rows if r[2] == 0)}")
PY
  ;;
undo)
  printf 'saved text\n' >"$scratch/work/undo.txt"
  left=0
  for i in $(seq 1 "$count"); do
    rm -rf "$config/recovery"
    if ! start "$scratch/work/undo.txt"; then echo "start $i failed" >&2; kill9; continue; fi
    sleep 1
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 "some edits that will be undone"
    sleep 7
    before=$(ls "$config"/recovery/run-*/doc-*.rec 2>/dev/null | wc -l)
    for _ in $(seq 1 40); do xdotool key --clearmodifiers ctrl+z; done
    sleep 1
    kill9
    after=$(ls "$config"/recovery/run-*/doc-*.rec 2>/dev/null | wc -l)
    echo "run $i: copies before undo $before, after undo and kill $after"
    left=$((left + after))
  done
  echo "copies left after undo to the saved text: $left"
  [ "$left" -eq 0 ]
  ;;
hostile)
  printf 'hello\n' >"$scratch/work/a.txt"
  fails=0
  check() {
    local what="$1"
    local t0=$(date +%s.%N)
    if start "$scratch/work/a.txt"; then
      sleep 1
      if kill -0 "$editor" 2>/dev/null; then
        echo "$what: started in $(python3 -c "import time; print(round(time.time()-$t0,1))") s"
      else
        echo "$what: DIED"; fails=$((fails + 1))
      fi
    else
      echo "$what: NO WINDOW"; fails=$((fails + 1))
    fi
    kill9
    rm -f "$config/session.xml"
  }
  mkdir -p "$config"
  mkfifo "$config/session.xml"; check "session.xml is a FIFO"
  ln -s /dev/zero "$config/session.xml"; check "session.xml links to /dev/zero"
  ln -s /dev/urandom "$config/session.xml"; check "session.xml links to /dev/urandom"
  python3 -c "
import sys
sys.stdout.write('<Scrivlet><session index=\"0\">' + '<a x=\"/>\">' * 300000)" >"$config/session.xml"
  check "session.xml nested 300000 deep in attribute values"
  python3 -c "
import sys
sys.stdout.write('<Scrivlet><session index=\"0\">' + '<a><!-- > -->' * 300000)" >"$config/session.xml"
  check "session.xml nested 300000 deep around comments"
  mkdir -p "$config/recovery/run-99999"
  mkfifo "$config/recovery/run-99999/doc-1.rec"
  ln -s /dev/zero "$config/recovery/run-99999/doc-2.rec"
  check "recovery copies that are a FIFO and a link to /dev/zero"
  grep -a "was not read" "$scratch/editor.log" | sort | uniq -c
  echo "failures: $fails"
  [ "$fails" -eq 0 ]
  ;;
*) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
