#!/usr/bin/env bash
# Installs the dependencies, builds Corvid and runs its tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache="${CORVID_DEPS_CACHE:-$HOME/.cache/corvid-deps}"
bash "$here/scripts/setup-deps.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvid-ccache}"
build="${CORVID_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$cache/prefix" \
  -DCORVID_WERROR=ON "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
