#!/usr/bin/env bash
# Installs everything Corvid needs on Debian 12 (as root) and builds what
# Debian 12 lacks into a prefix outside the work tree. Idempotent: packages
# already present and prefix stamps that match are skipped.
set -euo pipefail

CACHE="${CORVID_DEPS_CACHE:-$HOME/.cache/corvid-deps}"
PREFIX="$CACHE/prefix"
SRC="$CACHE/src"
mkdir -p "$PREFIX" "$SRC"

log() { printf '[setup] %s\n' "$*"; }

PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev libgl-dev libegl-dev fonts-dejavu-core
  libcubeb-dev
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev
  libimgui-dev
  libvulkan-dev vulkan-tools mesa-vulkan-drivers vulkan-validationlayers
  fonts-droid-fallback       # Japanese glyphs of the on-screen display
  zlib1g-dev libminizip-dev libpng-dev libstb-dev libx11-dev libxcb1-dev
  xvfb xauth mesa-utils libgl1-mesa-dri libglx-mesa0
  libgtest-dev libgmock-dev googletest cc65 python3
  clang libclang-rt-14-dev   # the libFuzzer targets (scripts/fuzz.sh)
  clang-format               # scripts/format.sh and the CI check
  libasound2-dev libpulse-dev libpipewire-0.3-dev libudev-dev libdbus-1-dev
  pulseaudio pulseaudio-utils   # a null sink for the tests that stream through cubeb
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing ${#missing[@]} packages"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian 13 source packages through a private apt configuration; the
# system's own sources are left alone.
APTDIR="$CACHE/apt"
fetch_source() { # name version tarball sha256
  local name=$1 version=$2 tarball=$3 sum=$4
  if [ -f "$SRC/$tarball" ] && echo "$sum  $SRC/$tarball" | sha256sum -c --status; then
    return 0
  fi
  if [ ! -f "$APTDIR/.updated" ]; then
    mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
    local base
    base=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | head -n1)
    [ -n "$base" ] || base=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}')
    [ -n "$base" ] || base="http://deb.debian.org/debian"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $base trixie main" >"$APTDIR/sources.list"
    apt-get -qq -o Dir::Etc::sourcelist="$APTDIR/sources.list" -o Dir::Etc::sourceparts=/dev/null \
      -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR/cache" -o APT::Sandbox::User=root update
    touch "$APTDIR/.updated"
  fi
  ( cd "$SRC" && apt-get -qq -o Dir::Etc::sourcelist="$APTDIR/sources.list" -o Dir::Etc::sourceparts=/dev/null \
      -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR/cache" -o APT::Sandbox::User=root \
      source --download-only "$name=$version" ) >"$SRC/$name.download.log" 2>&1 || true
  if [ ! -f "$SRC/$tarball" ]; then
    echo "[setup] error: $tarball ($name $version) could not be downloaded; put it into $SRC by hand" >&2
    exit 1
  fi
  echo "$sum  $SRC/$tarball" | sha256sum -c --status || { echo "[setup] error: $tarball has the wrong SHA-256" >&2; exit 1; }
}

stamp_ok() { [ -f "$PREFIX/.stamp-$1" ] && [ "$(cat "$PREFIX/.stamp-$1")" = "$2" ]; }

JOBS=$(nproc)

# SDL3 (audio and joysticks only)
SDL_V=3.2.10+ds-1
if ! stamp_ok sdl3 "$SDL_V"; then
  fetch_source libsdl3 "$SDL_V" libsdl3_3.2.10+ds.orig.tar.xz dede2b1f08d2a7c6c5ec558258de75c846c5e3ea5e5687f8b2f9d896c8467335
  rm -rf "$SRC/sdl3" && mkdir -p "$SRC/sdl3" && tar -xf "$SRC/libsdl3_3.2.10+ds.orig.tar.xz" -C "$SRC/sdl3" --strip-components=1
  cmake -S "$SRC/sdl3" -B "$SRC/sdl3/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
    -DSDL_UNIX_CONSOLE_BUILD=ON -DSDL_AUDIO=ON -DSDL_VIDEO=OFF -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_CAMERA=OFF \
    -DSDL_JOYSTICK=ON -DSDL_HAPTIC=ON -DSDL_HIDAPI=ON -DSDL_HIDAPI_JOYSTICK=ON -DSDL_HIDAPI_LIBUSB=OFF \
    -DSDL_VIRTUAL_JOYSTICK=ON -DSDL_SENSOR=ON -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_DEPS_SHARED=ON -DSDL_ALSA=ON \
    -DSDL_PULSEAUDIO=ON -DSDL_PIPEWIRE=ON -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF -DSDL_DISKAUDIO=ON \
    -DSDL_DUMMYAUDIO=ON -DSDL_LIBUDEV=ON -DSDL_DBUS=ON -DSDL_IBUS=OFF -DSDL_LIBURING=OFF -DSDL_X11=OFF \
    -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_OFFSCREEN=OFF >/dev/null
  cmake --build "$SRC/sdl3/build" -j"$JOBS" >/dev/null
  cmake --install "$SRC/sdl3/build" >/dev/null
  echo "$SDL_V" >"$PREFIX/.stamp-sdl3"
  log "SDL3 $SDL_V built"
fi

# rcheevos: the upstream tarball has no library build; compile the client
# sources with a small CMake project of our own. The stamp's last part
# counts changes to that project (2: the AES header installed), so that a
# prefix built before one is built again.
RC_V=11.6.0-1
RC_STAMP="$RC_V/2"
if ! stamp_ok rcheevos "$RC_STAMP"; then
  fetch_source rcheevos "$RC_V" rcheevos_11.6.0.orig.tar.gz 4e51672e9b9cd9338cadebfb893e654ccd22536e7f021622b249c571a25fc915
  rm -rf "$SRC/rcheevos" && mkdir -p "$SRC/rcheevos" && tar -xf "$SRC/rcheevos_11.6.0.orig.tar.gz" -C "$SRC/rcheevos" --strip-components=1
  here=$(cd "$(dirname "$0")" && pwd)
  cmake -S "$here/rcheevos" -B "$SRC/rcheevos/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DRCHEEVOS_SOURCE="$SRC/rcheevos" >/dev/null
  cmake --build "$SRC/rcheevos/build" -j"$JOBS" >/dev/null
  cmake --install "$SRC/rcheevos/build" >/dev/null
  echo "$RC_STAMP" >"$PREFIX/.stamp-rcheevos"
  log "rcheevos $RC_V built"
fi

# Vulkan Memory Allocator (header only)
VMA_V=3.2.1+dfsg-1
if ! stamp_ok vma "$VMA_V"; then
  fetch_source vulkan-memory-allocator "$VMA_V" vulkan-memory-allocator_3.2.1+dfsg.orig.tar.gz 5764996ef27323b5ca352584286c0c9dccc8accdae9297db3713c1c815330671
  rm -rf "$SRC/vma" && mkdir -p "$SRC/vma" && tar -xf "$SRC/vulkan-memory-allocator_3.2.1+dfsg.orig.tar.gz" -C "$SRC/vma" --strip-components=1
  cmake -S "$SRC/vma" -B "$SRC/vma/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
  cmake --install "$SRC/vma/build" >/dev/null
  echo "$VMA_V" >"$PREFIX/.stamp-vma"
  log "VMA $VMA_V installed"
fi

log "dependencies ready in $PREFIX"
