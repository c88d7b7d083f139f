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
  [lsp]="platform config export editor host"
  [vcs]="platform config export editor host"
  [app]="platform config export editor host templates search symbols tools filepane options lsp vcs"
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
# A forward declaration names a class as surely as an include does: a folder
# may only declare classes of the folders it may use. Owners are the folders
# whose headers define the class at file level.
declare -A OWNERS=()
for dir in */; do
  folder="${dir%/}"
  while IFS= read -r cls; do
    OWNERS[$cls]+=" $folder"
  done < <(grep -rhoE '^(class|struct)\s+[A-Za-z_][A-Za-z0-9_]*\s*(final\s*)?[:{]' "$folder" --include='*.h' \
             | sed -E 's/^(class|struct)\s+([A-Za-z_][A-Za-z0-9_]*).*/\2/' || true)
done
for dir in */; do
  folder="${dir%/}"
  [[ -n "${ALLOWED[$folder]+set}" ]] || continue
  allowed=" $folder ${ALLOWED[$folder]} "
  while IFS= read -r line; do
    file="${line%%:*}"
    cls="$(sed -E 's/^[^:]*:[0-9]+:\s*(class|struct)\s+([A-Za-z_][A-Za-z0-9_]*).*/\2/' <<<"$line")"
    owners="${OWNERS[$cls]:-}"
    [[ -n "$owners" ]] || continue               # not one of our classes
    ok=0
    for owner in $owners; do
      [[ "$allowed" == *" $owner "* ]] && ok=1
    done
    if [[ $ok -eq 0 ]]; then
      echo "check-layers: src/$file declares class $cls of${owners}: $folder may not use it" >&2
      status=1
    fi
  done < <(grep -rnE '^\s*(class|struct)\s+[A-Za-z_][A-Za-z0-9_]*\s*;' "$folder" --include='*.h' --include='*.cpp' || true)
done
# The frame's own header stays inside app/.
if grep -rlE '#\s*include\s+"app/MainFrame.h"' . | grep -v '^\./app/' ; then
  echo "check-layers: only app/ may include app/MainFrame.h" >&2
  status=1
fi
# Command ids are written by name (config/CommandIds.h), in the program and
# in its tests: no number of any length where a command id goes, neither as
# a case label that is a command id's value nor as the id argument of a
# command function. (Other switches, over language ids for one, keep their
# numbers.)
id_values="$(grep -oE '= [0-9]+,' config/CommandIds.h | grep -oE '[0-9]+' | sort -un | paste -sd'|')"
command_calls='(OnCommand|RunCommand|Execute|Register|RegisterRange|IsRegistered|State|AddRange|Action|MakeAction|CommandState|FileCommandEnabled|FileCommandChecked|OnFileCommand|OnLanguageCommand|ShowPane|SetPaneWidget|PaneWidget|FindCommandInfo|CommandMenuText|CommandHelpText|CommandToolTip)'
if grep -rnE "case (${id_values}):|\b${command_calls}\(\s*[0-9]+\s*[,)]" . ../tests --include='*.h' --include='*.cpp' ; then
  echo "check-layers: command ids are written by name (config/CommandIds.h)" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "check-layers: ok"
exit $status
