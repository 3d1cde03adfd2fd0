#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the patch fuzzer for a
# while (default 60 s): scripts/fuzz.sh [SECONDS] [extra libFuzzer options]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
shift || true
build="${CORVID_FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVID_ENABLE_FUZZERS=ON -DCORVID_ENABLE_TESTS=OFF -DCORVID_ENABLE_BENCH=OFF
cmake --build "$build" --target corvid-patch-fuzzer
corpus="$build/corpus/patch"
mkdir -p "$corpus"
"$build/tests/fuzz/corvid-patch-fuzzer" -max_total_time="$seconds" -max_len=4096 \
  -dict="$here/tests/fuzz/patch.dict" "$@" "$corpus"
