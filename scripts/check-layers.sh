#!/usr/bin/env bash
# Fails when a file under src/<folder>/ includes a header from a folder that
# <folder> must not use. The allowed directions, in one table: each folder
# and the folders it may include from (its own is always allowed).
# host/ is what feature modules see of the frame; app/ is the frame and the
# composition root, and nothing below it may include from it.
#
# With --self-test it checks itself instead: each kind of fault is planted
# in a copy of the tree and must be reported, and the copy without it must
# pass.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ "${1:-}" == "--self-test" ]]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cp -r "$here/src" "$here/tests" "$here/scripts" "$work/"
  if ! bash "$work/scripts/check-layers.sh" >"$work/clean.txt" 2>&1; then
    echo "check-layers self-test: the tree as it is does not pass:" >&2
    cat "$work/clean.txt" >&2
    exit 1
  fi
  # file to append to | line planted | what the report must say about it
  plants=(
    'src/editor/DocView.h|class CChildFrame;|declares class CChildFrame'
    'src/search/SearchModule.cpp|#include "app/MainFrame.h"|includes "app/MainFrame.h"'
    'src/search/SearchModule.cpp|static void P1(CommandRegistry& r) { r.Add(820, [] {}); }|r.Add(820'
    'src/search/SearchModule.cpp|static void P2(FrameHost& h) { h.Commands().Execute(57616); }|Execute(57616)'
    'src/search/SearchModule.cpp|static void P3(int id) { switch (id) { case 850: break; } }|case 850:'
    'src/host/Menus.cpp|static void P4(MenuBuilder& b, QMenu* m) { b.Item(m, 825); }|b.Item(m, 825)'
    'tests/app/menus_test.cpp|static bool P5(CMainFrame& f) { return f.OnCommand(5); }|OnCommand(5)'
  )
  for plant in "${plants[@]}"; do
    IFS='|' read -r file line _ <<<"$plant"
    printf '%s\n' "$line" >>"$work/$file"
  done
  failed=0
  if bash "$work/scripts/check-layers.sh" >"$work/planted.txt" 2>&1; then
    echo "check-layers self-test: planted faults pass" >&2
    failed=1
  fi
  for plant in "${plants[@]}"; do
    IFS='|' read -r file line said <<<"$plant"
    if ! grep -qF -- "$said" "$work/planted.txt"; then
      echo "check-layers self-test: not reported: $line (in $file)" >&2
      failed=1
    fi
  done
  [[ $failed -eq 0 ]] && echo "check-layers self-test: ok"
  exit $failed
fi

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
  [options]="platform config export editor host tools"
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
# a case label that is a command id's value (a named id's, or one inside a
# First..Last range) nor as the id argument of a command function, the
# registry's Add included, nor as a menu item's id. (Other switches, over
# language ids for one, keep their numbers; string ids are another table.)
id_values="$(awk 'match($0, /[A-Za-z0-9_]+ = [0-9]+/) {
    split(substr($0, RSTART, RLENGTH), p, " = "); v[p[1]] = p[2] + 0; print p[2] + 0 }
  END { for (n in v) if (n ~ /First$/) { l = substr(n, 1, length(n) - 5) "Last"
        if (l in v) for (i = v[n]; i <= v[l]; ++i) print i } }' config/CommandIds.h | sort -un | paste -sd'|')"
command_calls='(OnCommand|RunCommand|Execute|Register|RegisterRange|IsRegistered|State|AddRange|Action|MakeAction|CommandState|FileCommandEnabled|FileCommandChecked|OnFileCommand|OnLanguageCommand|ShowPane|SetPaneWidget|PaneWidget|FindCommandInfo|CommandMenuText|CommandHelpText|CommandToolTip|Look|MenuText|IsCheckable|IconName)'
registry='(Commands\(\)|\b[rR]egistry|\bcommands|\br)\s*(\.|->)\s*Add'
if grep -rnE "case (${id_values}):|\b${command_calls}\(\s*[0-9]+\s*[,)]|${registry}\(\s*[0-9]+\s*[,)]|\bItem\([^,()]+,\s*[0-9]+\s*[,)]" \
     . ../tests --include='*.h' --include='*.cpp' ; then
  echo "check-layers: command ids are written by name (config/CommandIds.h)" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "check-layers: ok"
exit $status
