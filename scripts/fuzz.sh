#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one for a while (default
# 60 s): scripts/fuzz.sh [SECONDS] [extra libFuzzer options]. The target is
# CORVID_FUZZ_TARGET: patch (default), jma, lzma, snd, snapshot, cheat, netplay,
# slangp (slang presets), slang (slang sources), glslp (the OpenGL chain's
# preset, source and TGA readers) or config (the settings file reader).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
shift || true
target="${CORVID_FUZZ_TARGET:-patch}"
case "$target" in
  patch) dict="$here/tests/fuzz/patch.dict" ;;
  jma|lzma) dict="$here/tests/fuzz/jma.dict" ;;
  snd) dict="$here/tests/fuzz/snd.dict" ;;
  snapshot) dict="$here/tests/fuzz/snapshot.dict" ;;
  cheat) dict="$here/tests/fuzz/cheat.dict" ;;
  netplay) dict="$here/tests/fuzz/netplay.dict" ;;
  slangp|slang|glslp|config) dict="$here/tests/fuzz/$target.dict" ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
build="${CORVID_FUZZ_BUILD_DIR:-$here/build-fuzz}"
# The snapshot target reads snapshots of the test ROMs, built with the tests.
tests=OFF
[ "$target" = snapshot ] && tests=ON
[ "$target" = netplay ] && tests=ON
# The shader targets are part of the frontend, whose dependencies are partly
# in the prefix scripts/setup-deps.sh fills.
frontend=OFF
case "$target" in slangp|slang|glslp|config) frontend=ON ;; esac
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVID_ENABLE_FUZZERS=ON -DCORVID_ENABLE_TESTS=$tests -DCORVID_ENABLE_BENCH=OFF \
  -DCORVID_ENABLE_FRONTEND=$frontend -DCMAKE_PREFIX_PATH="$HOME/.cache/corvid-deps/prefix"
cmake --build "$build" --target "corvid-$target-fuzzer"
corpus="$build/corpus/$target"
mkdir -p "$corpus"
"$build/tests/fuzz/corvid-$target-fuzzer" -max_total_time="$seconds" -max_len=4096 \
  -dict="$dict" "$@" "$corpus"
