#!/usr/bin/env bash
# Fails when a file under src/<folder>/ includes a header from a folder that
# <folder> must not use. The allowed directions, in one table: each folder
# and the folders it may include from (its own is always allowed).
# host/ is what feature modules see of the frame; app/ is the frame and the
# composition root, and nothing below it may include from it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here/src"

declare -A ALLOWED=(
  [platform]=""
  [config]="platform"
  [export]="platform config"
  [editor]="platform config export"
  [host]="platform config export editor"
  [templates]="platform config export editor host"
  [search]="platform config export editor host"
  [symbols]="platform config export editor host"
  [filepane]="platform config export editor host"
  [tools]="platform config export editor host templates"
  [options]="platform config export editor host tools filepane"
  [app]="platform config export editor host templates search symbols tools filepane options"
  [updater]=""
)

status=0
for dir in */; do
  folder="${dir%/}"
  if [[ -z "${ALLOWED[$folder]+set}" ]]; then
    echo "check-layers: src/$folder is not in the table of allowed directions" >&2
    status=1
    continue
  fi
  allowed=" $folder ${ALLOWED[$folder]} "
  while IFS= read -r line; do
    file="${line%%:*}"
    header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")"
    target="${header%%/*}"
    [[ "$header" == */* ]] || continue          # same-folder or system-style include
    [[ -d "$target" ]] || continue               # not one of our folders
    if [[ "$allowed" == *" $target "* ]]; then
      continue
    fi
    echo "check-layers: src/$file includes \"$header\": $folder may not use $target" >&2
    status=1
  done < <(grep -rnE '^\s*#\s*include\s+"' "$folder" --include='*.h' --include='*.cpp' || true)
done
# The frame's own header stays inside app/.
if grep -rlE '#\s*include\s+"app/MainFrame.h"' . | grep -v '^\./app/' ; then
  echo "check-layers: only app/ may include app/MainFrame.h" >&2
  status=1
fi
# Command ids are written by name.
if grep -rnE 'case [0-9]{3}:' . ; then
  echo "check-layers: command ids are written by name (config/CommandIds.h)" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "check-layers: ok"
exit $status
