#!/usr/bin/env bash
# Fails when a file under src/<folder>/ includes a header from a folder that
# <folder> must not use. The allowed directions, in one table: each folder
# and the folders it may include from (its own is always allowed).
# Feature modules may use five headers of app/ (the module host) and nothing
# else there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here/src"

declare -A ALLOWED=(
  [platform]=""
  [config]="platform"
  [export]="platform config"
  [editor]="platform config export"
  [templates]="platform config export editor HOST"
  [search]="platform config export editor HOST"
  [symbols]="platform config export editor HOST"
  [filepane]="platform config export editor HOST"
  [tools]="platform config export editor HOST templates"
  [options]="platform config export editor HOST tools filepane"
  [app]="platform config export editor app templates search symbols tools filepane options"
  [updater]=""
)
# The module host: what feature modules may include from app/.
HOST_HEADERS="app/FrameHost.h app/DocumentEvents.h app/CommandRegistry.h app/DocumentWindow.h app/OptionPage.h app/AppDialogs.h app/Menus.h"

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
    if [[ "$allowed" == *" HOST "* && " $HOST_HEADERS " == *" $header "* ]]; then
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
