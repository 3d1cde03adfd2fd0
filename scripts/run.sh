#!/usr/bin/env bash
# Installs the dependencies, builds Corvid and starts pellucid on the given
# ROM (or on the bundled demo). Where no display can be opened it runs the
# demo headless instead and writes the last frame to corvid-demo.png.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache="${CORVID_DEPS_CACHE:-$HOME/.cache/corvid-deps}"
bash "$here/scripts/setup-deps.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvid-ccache}"
build="${CORVID_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$cache/prefix" >/dev/null
cmake --build "$build" -j"$(nproc)"
rom="${1:-$build/tests/roms/demo.sfc}"
if [ -x "$build/frontend/pellucid" ] && { [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; }; then
  exec "$build/frontend/pellucid" "$rom"
fi
echo "No display to open: running the demo headless (last frame in corvid-demo.png)."
exec "$build/bench/corvid-bench" "$rom" --frames 600 --png corvid-demo.png
