#!/usr/bin/env bash
# Checks that every shipped translation (data/language/*.xml) covers the
# dialogs and popup menus that modules translate by number: for each
# TranslateDialog(x, N) call, dialog N with a title and an item for every
# numbered control (objectName above 11) set in the same source file; for
# each TranslateMenu(x, N) call, menu N with an item for every command the
# file adds with add(cmd::Name, ...); every string number the code asks for;
# and that all shipped files translate the same entries, so a file that
# lacks an id another file has fails. The options module's own dialog and
# pages, the main menu and the string table are checked by the
# translation_coverage test, which runs this script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
command -v xmllint >/dev/null || { echo "check-translations: xmllint missing (libxml2-utils)" >&2; exit 2; }

# Command name -> number from config/CommandIds.h.
declare -A CMD
while read -r name value; do
  CMD[$name]=$value
done < <(sed -nE 's/^\s*([A-Za-z0-9_]+)\s*=\s*([0-9]+),.*/\1 \2/p' src/config/CommandIds.h)

shopt -s nullglob
files=(data/language/*.xml)
(( ${#files[@]} )) || { echo "check-translations: no translation files" >&2; exit 1; }
status=0
count() { xmllint --xpath "count($2)" "$1" 2>/dev/null || echo 0; }

while IFS= read -r hit; do
  src="${hit%%:*}"
  [[ "$src" == src/options/* ]] && continue
  id="$(sed -nE 's/.*TranslateDialog\([^,]+,\s*([0-9]+)\).*/\1/p' <<<"$hit")"
  [[ -n "$id" ]] || continue
  # Numbered controls that show a text: labels, buttons and group boxes.
  controls="$(perl -ne '
    $t{$1} = 1 if /(\w+) = new (?:QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|QToolButton)\(/;
    print "$2\n" if /(\w+)->setObjectName\((?:QStringLiteral\()?"(\d+)"/ && $t{$1} && $2 > 11;
  ' "$src" | sort -un)"
  for f in "${files[@]}"; do
    if [[ "$(count "$f" "//dialoggroup/dialog[@id='$id'][@name]")" == 0 ]]; then
      echo "$f: dialog $id (from $src) missing or without a title"; status=1; continue
    fi
    for c in $controls; do
      [[ "$(count "$f" "//dialoggroup/dialog[@id='$id']/item[@id='$c'][@name]")" != 0 ]] ||
        { echo "$f: dialog $id control $c (from $src) missing"; status=1; }
    done
  done
done < <(grep -rnE 'TranslateDialog\([^,]+,\s*[0-9]+\)' src --include='*.cpp' || true)

while IFS= read -r hit; do
  src="${hit%%:*}"
  [[ "$src" == src/options/* ]] && continue
  id="$(sed -nE 's/.*TranslateMenu\([^,]+,\s*([0-9]+)\).*/\1/p' <<<"$hit")"
  [[ -n "$id" ]] || continue
  names="$(grep -oE '\badd\(cmd::[A-Za-z0-9_]+' "$src" | sed 's/.*cmd:://' | sort -u || true)"
  for f in "${files[@]}"; do
    if [[ "$(count "$f" "//menugroup/menu[@id='$id']")" == 0 ]]; then
      echo "$f: menu $id (from $src) missing"; status=1; continue
    fi
    for n in $names; do
      v="${CMD[$n]:-}"
      [[ -n "$v" ]] || { echo "check-translations: cmd::$n not in CommandIds.h"; status=1; continue; }
      [[ "$(count "$f" "//menugroup/menu[@id='$id']//item[@id='$v'][@name]")" != 0 ]] ||
        { echo "$f: menu $id command $n ($v, from $src) missing"; status=1; }
    done
  done
done < <(grep -rnE 'TranslateMenu\([^,]+,\s*[0-9]+\)' src --include='*.cpp' || true)

# Every string number the code asks for is in every file's string group:
# TranslatedUiString(N or kName, ...) and LoadUiString(N or str::Name); a number
# written right before its English text in a table or call ({N, "..."} or
# ", N, "..."), from 1000 up (below are command and control numbers); and
# ranges a comment declares as "string ids A-B". Command help strings and
# the string table itself are checked by the translation_coverage test.
declare -A STR
while read -r name value; do
  STR[$name]=$value
done < <(sed -nE 's/^\s*([A-Za-z0-9_]+)\s*=\s*([0-9]+),.*/\1 \2/p' src/config/StringTable.h)
asked="$(
  {
    grep -rhoE '(TranslatedUiString|LoadUiString)\(\s*[0-9]+' src --include='*.cpp' --include='*.h' | grep -oE '[0-9]+$'
    # str::Name: the module's own "namespace str" (a header in the same
    # folder) first, else the shell's table in config/StringTable.h.
    grep -rnoE 'LoadUiString\(\s*str::[A-Za-z0-9_]+' src --include='*.cpp' --include='*.h' |
      sed -E 's/^([^:]+):[0-9]+:.*str::/\1 /' | sort -u |
      while read -r file n; do
        own="$(grep -lE 'namespace ([A-Za-z_]+::)?str\b' "$(dirname "$file")"/*.h 2>/dev/null |
          xargs -r sed -nE "s/^\s*$n\s*=\s*([0-9]+),.*/\1/p" | head -1)"
        echo "${own:-${STR[$n]:-missing:$n}}"
      done
    grep -rlE 'TranslatedUiString' src --include='*.cpp' | xargs grep -hoE '(\{|,)\s*[0-9]{4,5},\s*"' |
      grep -oE '[0-9]+' | awk '$1 >= 1000 && $1 < 57000'
    # Named numbers: TranslatedUiString(kName, ...) with "kName = N" in the same file.
    for src in $(grep -rlE '(TranslatedUiString|LoadUiString)\(\s*k[A-Za-z0-9_]+' src --include='*.cpp'); do
      for name in $(grep -oE '(TranslatedUiString|LoadUiString)\(\s*k[A-Za-z0-9_]+' "$src" | grep -oE 'k[A-Za-z0-9_]+$' | sort -u); do
        sed -nE "s/.*\b$name\s*=\s*([0-9]+).*/\1/p" "$src" | head -1
      done
    done
    grep -rhoE 'string ids [0-9]+-[0-9]+' src --include='*.cpp' --include='*.h' |
      sed -E 's/string ids ([0-9]+)-([0-9]+)/\1 \2/' | while read -r a b; do seq "$a" "$b"; done
  } | sort -u
)"
for f in "${files[@]}"; do
  have="$(xmllint --xpath '//stringgroup/item/@id' "$f" 2>/dev/null | tr ' ' '\n' | sed -nE 's/^id="([0-9]+)"$/\1/p' | sort -u)"
  for id in $asked; do
    if [[ "$id" == missing:* ]]; then
      echo "check-translations: str::${id#missing:} not in StringTable.h"; status=1; continue
    fi
    grep -qx "$id" <<<"$have" || { echo "$f: string $id (asked for by the code) missing"; status=1; }
  done
done

# Every shipped file translates the same entries: a string, dialog, dialog
# control, menu or menu item that one file has and another lacks is an
# English text left in the other language.
ids() { xmllint --xpath "$2" "$1" 2>/dev/null | tr ' ' '\n' | sed -nE 's/^id="([0-9]+)"$/\1/p' | sort -u; }
entries() {
  local f="$1" d m
  ids "$f" '//stringgroup/item/@id' | sed 's/^/string /'
  for d in $(ids "$f" '//dialoggroup/dialog/@id'); do
    echo "dialog $d"
    ids "$f" "//dialoggroup/dialog[@id='$d']/item/@id" | sed "s/^/dialog $d control /"
  done
  for m in $(ids "$f" '//menugroup/menu/@id'); do
    echo "menu $m"
    ids "$f" "//menugroup/menu[@id='$m']//item/@id" | sed "s/^/menu $m item /"
  done
}
declare -A ENTRIES
for f in "${files[@]}"; do
  ENTRIES[$f]="$(entries "$f" | sort -u)"
done
for f in "${files[@]}"; do
  for g in "${files[@]}"; do
    [[ "$f" == "$g" ]] && continue
    while IFS= read -r missing; do
      [[ -n "$missing" ]] && { echo "$g: $missing (given in $f) missing"; status=1; }
    done < <(comm -23 <(echo "${ENTRIES[$f]}") <(echo "${ENTRIES[$g]}"))
  done
done

# A string id stands once in a file's string group: two texts under one id
# mean two parts of the program chose the same number, and one of them shows
# the other's text.
for f in "${files[@]}"; do
  dups="$(xmllint --xpath '//stringgroup/item/@id' "$f" 2>/dev/null | tr ' ' '\n' |
    sed -nE 's/^id="([0-9]+)"$/\1/p' | sort | uniq -d)"
  for d in $dups; do
    echo "$f: string $d is given more than once"; status=1
  done
done

# One accelerator letter per menu level and per dialog in a file: two items
# that share it cannot both be reached by their key. (The walk in the
# UiLanguage test checks the same on the running program, English included,
# where controls from several sources meet in one window.)
command -v python3 >/dev/null || { echo "check-translations: python3 missing" >&2; exit 2; }
python3 - "${files[@]}" <<'PY' || status=1
import sys, xml.etree.ElementTree as ET
def key(t):
    i=0
    while i < len(t)-1:
        if t[i]=='&':
            if t[i+1]=='&': i+=2; continue
            return t[i+1].lower()
        i+=1
    return None
bad=0
def level(f, items, where):
    global bad
    seen={}
    for it in items:
        k=key(it.get('name') or '')
        if k and not k.isspace():
            seen.setdefault(k,[]).append(it.get('name'))
    for k,names in seen.items():
        if len(names)>1:
            print('%s: %s: accelerator %s given to %s' % (f, where, k, ', '.join('"%s"' % n for n in names))); bad=1
for f in sys.argv[1:]:
    mui=ET.parse(f).getroot().find('mui')
    for menu in mui.iter('menu'):
        mid=menu.get('id')
        level(f, menu.findall('item'), 'menu %s' % mid)
        def walk(item, where):
            kids=item.findall('item')
            if kids:
                level(f, kids, where)
                for k in kids: walk(k, where+' > '+(k.get('name') or k.get('id')))
        for it in menu.findall('item'):
            walk(it, 'menu %s > %s' % (mid, it.get('name')))
    for d in mui.iter('dialog'):
        level(f, d.findall('item'), 'dialog %s' % d.get('id'))
sys.exit(bad)
PY

exit $status
