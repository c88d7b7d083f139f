#!/usr/bin/env bash
# Makes the repositories the change markers are tried against (under
# $SV_BAD_DIR, default /tmp/scrivlet-vcs-bad; made once, kept for reruns)
# and runs bench/vcs_bad_input over them:
#   big        100,000 tracked files of 10.5 KB of random text (1 GB in the
#              work tree, about 800 MB packed; written with git fast-import),
#              plus an ignored build/ folder of 2,000 files
#   large      one tracked 50 MB file
#   million    a tracked file of 1,000,000 lines
#   corrupt    a blob, a tree and the HEAD commit replaced by garbage
#   locked     an index.lock left behind by a crashed git
#   gitfile    a work tree whose ".git" is a file naming a repository elsewhere
#   nested     a submodule and a linked work tree
#   links      symbolic links to tracked files, to a folder, and a loop
#   encodings  CRLF and Latin-1 files
# Usage: bench/vcs_bad_input.sh [--make-only]   (build the program first:
#        scripts/build.sh --target vcs_bad_input)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SCRIVLET_BUILD_DIR:-$here/build}"
root="${SV_BAD_DIR:-/tmp/scrivlet-vcs-bad}"
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export GIT_AUTHOR_NAME=b GIT_AUTHOR_EMAIL=b@b GIT_COMMITTER_NAME=b GIT_COMMITTER_EMAIL=b@b
git() { command git -c init.defaultBranch=main -c protocol.file.allow=always "$@"; }
mkdir -p "$root"

if [ ! -f "$root/big.done" ]; then
  rm -rf "$root/big"
  git init -q "$root/big"
  # 100 folders of 1,000 files of about 10.5 KB each, streamed into one pack.
  python3 - <<'PY' | git -C "$root/big" fast-import --quiet
import sys
out = sys.stdout.buffer
out.write(b"commit refs/heads/main\ncommitter b <b@b> 0 +0000\ndata 3\nbig\n")
import base64, os
out.write(b"M 100644 inline .gitignore\ndata 8\n/build/\n\n")
for d in range(100):
    for f in range(1000):
        noise = base64.b64encode(os.urandom(7600))
        data = b"file %d/%d, with some words to search\n" % (d, f) + b"".join(
            noise[i:i + 76] + b"\n" for i in range(0, len(noise), 76))
        out.write(b"M 100644 inline d%02d/f%04d.txt\ndata %d\n" % (d, f, len(data)) + data + b"\n")
out.write(b"\n")
PY
  git -C "$root/big" checkout -q -f main
  mkdir -p "$root/big/build"
  for i in $(seq 1 2000); do echo "generated build output with some words to search $i" > "$root/big/build/o$i.txt"; done
  touch "$root/big.done"
fi

if [ ! -f "$root/large.done" ]; then
  rm -rf "$root/large"; git init -q "$root/large"
  python3 -c "
import sys
line = b'a line of a fifty megabyte file, one of a great many lines %07d\n'
sys.stdout.buffer.write(b''.join(line % i for i in range(50 * 1024 * 1024 // 64)))" > "$root/large/large.txt"
  git -C "$root/large" add large.txt && git -C "$root/large" commit -qm large
  touch "$root/large.done"
fi

if [ ! -f "$root/million.done" ]; then
  rm -rf "$root/million"; git init -q "$root/million"
  python3 -c "
import sys
sys.stdout.buffer.write(b''.join(b'committed line %d\n' % i for i in range(1000000)))" > "$root/million/m.txt"
  git -C "$root/million" add m.txt && git -C "$root/million" commit -qm m
  touch "$root/million.done"
fi

rm -rf "$root/corrupt" "$root/locked" "$root/gitfile" "$root/elsewhere" "$root/nested" "$root/sub" \
  "$root/links" "$root/encodings" "$root/linked"
# Corrupt objects: each repository has one object replaced by bytes that are not zlib data.
for what in blob tree commit; do
  r="$root/corrupt/$what"; git init -q "$r"
  printf 'one\ntwo\n' > "$r/a.txt"; git -C "$r" add a.txt; git -C "$r" commit -qm a
  case $what in
    blob) id=$(git -C "$r" rev-parse HEAD:a.txt) ;;
    tree) id=$(git -C "$r" rev-parse 'HEAD^{tree}') ;;
    commit) id=$(git -C "$r" rev-parse HEAD) ;;
  esac
  f="$r/.git/objects/${id:0:2}/${id:2}"; chmod u+w "$f"; echo "not zlib data" > "$f"
  printf 'one\nTWO\n' > "$r/a.txt"
done
r="$root/locked"; git init -q "$r"
printf 'one\ntwo\n' > "$r/a.txt"; git -C "$r" add a.txt; git -C "$r" commit -qm a
printf 'one\nTWO\n' > "$r/a.txt"; git -C "$r" add a.txt; printf 'ONE\nTWO\n' > "$r/a.txt"
echo "garbage left by a crashed git" > "$r/.git/index.lock"; : > "$r/.git/HEAD.lock"
# A work tree whose .git is a file naming a repository elsewhere, and one naming nothing.
mkdir -p "$root/elsewhere" "$root/gitfile"
git init -q --separate-git-dir "$root/elsewhere/store.git" "$root/gitfile/work"
printf 'one\ntwo\n' > "$root/gitfile/work/a.txt"; git -C "$root/gitfile/work" add a.txt
git -C "$root/gitfile/work" commit -qm a; printf 'one\ntwo\nthree\n' > "$root/gitfile/work/a.txt"
mkdir -p "$root/gitfile/dangling"; echo "gitdir: $root/nowhere/store.git" > "$root/gitfile/dangling/.git"
printf 'x\n' > "$root/gitfile/dangling/a.txt"
# A submodule and a linked work tree.
git init -q "$root/sub"; printf 'sub\n' > "$root/sub/s.txt"; git -C "$root/sub" add s.txt; git -C "$root/sub" commit -qm s
git init -q "$root/nested"; printf 'top\n' > "$root/nested/t.txt"; git -C "$root/nested" add t.txt
git -C "$root/nested" submodule add -q "$root/sub" sub; git -C "$root/nested" commit -qm n
printf 'sub\nadded\n' > "$root/nested/sub/s.txt"
git -C "$root/nested" worktree add -q -b side "$root/linked"; printf 'top\nside\n' > "$root/linked/t.txt"
# Symbolic links: to a tracked file, to a folder of the work tree, a dangling one and a loop.
git init -q "$root/links"; printf 'one\ntwo\n' > "$root/links/a.txt"; mkdir "$root/links/d"
printf 'd\n' > "$root/links/d/f.txt"; git -C "$root/links" add -A; git -C "$root/links" commit -qm l
printf 'one\nTWO\n' > "$root/links/a.txt"
ln -s a.txt "$root/links/to-a.txt"; ln -s d "$root/links/dir"; ln -s missing "$root/links/dangling"
ln -s loop2 "$root/links/loop1"; ln -s loop1 "$root/links/loop2"
# CRLF and Latin-1 files.
git init -q "$root/encodings"
printf 'one\r\ntwo\r\n' > "$root/encodings/crlf.txt"
printf 'caf\xe9\nna\xefve\n' > "$root/encodings/latin1.txt"
git -C "$root/encodings" add -A; git -C "$root/encodings" commit -qm e

[ "${1:-}" = "--make-only" ] && exit 0
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/vcs_bad_input" "$root"
