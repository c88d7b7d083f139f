#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a while.
#   scripts/fuzz-config.sh [seconds] [target...]   (default: 120 s, every target)
# Targets:
#   config        the language-configuration parser, lookups and style strings
#   file_text     the file decoders and encoders (every encoding, any split)
#   ini           the settings reader and writer (reads back what it wrote)
#   command_line  the command-line splitter and parser
#   tag_lines     the ctags output parser (any split, limits)
#   translation   the translation reader and the XML nesting check before it
#   editorconfig  the .editorconfig reader and its pattern matcher
#   single_instance  the decoder of messages from a second start
#   terminal      the Command pane's escape screen in front of the emulator
#   dot_sequence  the scanner for the shell's private dot-command sequences
#   session       the session file reader (nesting check, XML, entries)
#   recovery_copy the recovery-copy reader (reads back what it wrote)
#   lsp_message   the language servers' message reader (any split, limits)
#   error_output  the scanner of tool output for file:line places (any split)
#   pdf_font      the PDF writer's font checks, glyph lookup and subsetting (any font bytes)
#   gitignore     the .gitignore parser and matcher
# New inputs go to a scratch folder per target; the seed corpora in
# tests/fuzz/corpus* stay as they are.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh" clang
seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config file_text ini command_line tag_lines translation editorconfig single_instance terminal dot_sequence session recovery_copy lsp_message error_output pdf_font gitignore)
out="${SCRIVLET_BUILD_DIR:-$here/build}/fuzz"
mkdir -p "$out"
cxx=(clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
     -I"$here/src")
qt=($(pkg-config --cflags --libs Qt6Core))

build() {
  local name="$1"; shift
  case "$name" in
    config)
      "${cxx[@]}" "$here/tests/fuzz/config_fuzz.cpp" "$here"/src/config/PropSetFile.cpp \
        "$here"/src/config/LanguageConfig.cpp "$here"/src/config/StyleSpec.cpp -o "$out/config_fuzz" ;;
    file_text)
      "${cxx[@]}" "$here/tests/fuzz/file_text_fuzz.cpp" "$here"/src/editor/FileText.cpp \
        "$here"/src/platform/CodePage.cpp "${qt[@]}" -o "$out/file_text_fuzz" ;;
    ini)
      "${cxx[@]}" "$here/tests/fuzz/ini_fuzz.cpp" "$here"/src/platform/IniFile.cpp \
        "$here"/src/platform/CodePage.cpp "$here"/src/platform/SafeSave.cpp "$here"/src/platform/Paths.cpp \
        "${qt[@]}" -o "$out/ini_fuzz" ;;
    command_line)
      "${cxx[@]}" "$here/tests/fuzz/command_line_fuzz.cpp" "$here"/src/app/CommandLine.cpp \
        "$here"/src/platform/CodePage.cpp "$here"/src/platform/Paths.cpp "${qt[@]}" \
        -o "$out/command_line_fuzz" ;;
    tag_lines)
      "${cxx[@]}" "$here/tests/fuzz/tag_lines_fuzz.cpp" "$here"/src/symbols/TagReader.cpp \
        "$here"/src/symbols/TagKinds.cpp "${qt[@]}" -o "$out/tag_lines_fuzz" ;;
    translation)
      # AppSettings declares signals: its moc output is compiled in.
      "$(pkg-config --variable=libexecdir Qt6Core)/moc" "$here/src/config/AppSettings.h" -o "$out/moc_AppSettings.cpp"
      "${cxx[@]}" -DTIXML_USE_STL "$here/tests/fuzz/translation_fuzz.cpp" "$here"/src/options/Translation.cpp \
        "$here"/src/platform/BoundedRead.cpp "$here"/src/config/AppSettings.cpp "$out/moc_AppSettings.cpp" \
        "$here"/src/config/StringTable.cpp "$here"/src/platform/CodePage.cpp "$here"/src/platform/IniFile.cpp \
        "$here"/src/platform/Paths.cpp "$here"/src/platform/SafeSave.cpp "$here"/src/platform/UserStore.cpp \
        $(pkg-config --cflags --libs Qt6Widgets) -ltinyxml -o "$out/translation_fuzz" ;;
    editorconfig)
      "${cxx[@]}" "$here/tests/fuzz/editorconfig_fuzz.cpp" "$here"/src/editor/EditorConfigFile.cpp \
        "$here"/src/platform/BoundedRead.cpp "${qt[@]}" -o "$out/editorconfig_fuzz" ;;
    single_instance)
      "$(pkg-config --variable=libexecdir Qt6Core)/moc" "$here/src/platform/SingleInstance.h" -o "$out/moc_SingleInstance.cpp"
      "${cxx[@]}" "$here/tests/fuzz/single_instance_fuzz.cpp" "$here"/src/platform/SingleInstance.cpp \
        "$out/moc_SingleInstance.cpp" $(pkg-config --cflags --libs Qt6Network) -o "$out/single_instance_fuzz" ;;
    terminal)
      "${cxx[@]}" "$here/tests/fuzz/terminal_fuzz.cpp" "$here"/src/tools/EscapeSanitizer.cpp \
        "$here"/src/tools/TerminalResize.cpp -lvterm \
        -o "$out/terminal_fuzz" ;;
    dot_sequence)
      "${cxx[@]}" "$here/tests/fuzz/dot_sequence_fuzz.cpp" "$here"/src/tools/ShellHook.cpp "${qt[@]}" \
        -o "$out/dot_sequence_fuzz" ;;
    session)
      "${cxx[@]}" -DTIXML_USE_STL "$here/tests/fuzz/session_fuzz.cpp" "$here"/src/app/SessionFile.cpp \
        "$here"/src/platform/BoundedRead.cpp "$here"/src/platform/CodePage.cpp "$here"/src/platform/Paths.cpp \
        "${qt[@]}" -ltinyxml -o "$out/session_fuzz" ;;
    recovery_copy)
      "${cxx[@]}" "$here/tests/fuzz/recovery_copy_fuzz.cpp" "$here"/src/app/RecoveryCopy.cpp \
        "$here"/src/platform/BoundedRead.cpp "${qt[@]}" -o "$out/recovery_copy_fuzz" ;;
    pdf_font)
      # Seed: an installed TrueType font (fonts-dejavu-core), not kept in the tree.
      mkdir -p "$out/seeds_pdf_font"
      cp -n "$(fc-match -f '%{file}' 'DejaVu Sans Mono')" "$out/seeds_pdf_font/" 2>/dev/null || true
      "${cxx[@]}" "$here/tests/fuzz/pdf_font_fuzz.cpp" "$here"/src/export/PdfFonts.cpp "${qt[@]}" \
        $(pkg-config --cflags --libs freetype2 harfbuzz harfbuzz-subset fontconfig) -lz -o "$out/pdf_font_fuzz" ;;
    lsp_message)
      "${cxx[@]}" "$here/tests/fuzz/lsp_message_fuzz.cpp" "$here"/src/lsp/MessageReader.cpp "${qt[@]}" \
        -o "$out/lsp_message_fuzz" ;;
    error_output)
      "${cxx[@]}" "$here/tests/fuzz/error_output_fuzz.cpp" "$here"/src/tools/ErrorScanner.cpp "${qt[@]}" \
        -o "$out/error_output_fuzz" ;;
    gitignore)
      "${cxx[@]}" "$here/tests/fuzz/gitignore_fuzz.cpp" "$here"/src/platform/GitIgnore.cpp -o "$out/gitignore_fuzz" ;;
    *) echo "unknown fuzz target: $name" >&2; exit 2 ;;
  esac
}

for t in "${targets[@]}"; do
  build "$t"
  seeds="$here/tests/fuzz/corpus_$t"
  [ "$t" = config ] && seeds="$here/tests/fuzz/corpus"
  maxlen=4096
  if [ "$t" = pdf_font ]; then seeds="$out/seeds_pdf_font"; maxlen=1000000; fi
  mkdir -p "$out/corpus_$t"
  echo "== $t: $seconds s"
  "$out/${t}_fuzz" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/${t}-" "$out/corpus_$t" "$seeds"
done
