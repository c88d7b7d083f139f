#!/usr/bin/env bash
# Builds everything with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into its own folder, build-sanitize/, and runs
# every test there on the offscreen Qt platform. Exits non-zero when a test
# fails or a sanitizer reports anything.
#
#   scripts/sanitize.sh                 # build with 2 jobs, run every test
#   SANITIZE_JOBS=1 scripts/sanitize.sh -R platform   # ctest arguments pass on
#   SANITIZE_TARGETS="test_platform test_editor" scripts/sanitize.sh -R "platform|editor"
#                                       # build only those targets
#
# Reports about code that is not ours (Qt, fontconfig, the GL and D-Bus
# libraries loaded by Qt) are suppressed in scripts/sanitize.supp.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh"
build="${SCRIVLET_SANITIZE_DIR:-$here/build-sanitize}"
jobs="${SANITIZE_JOBS:-2}"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    "${launcher[@]}"
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" ${SANITIZE_TARGETS:+--target $SANITIZE_TARGETS}

supp="$here/scripts/sanitize.supp"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:detect_stack_use_after_return=0:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# One test program at a time: each is several times slower and larger here.
ctest --output-on-failure -j1 "$@"
