#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing, configure once, build incrementally.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
shift || true

packages=(
  # build
  cmake ninja-build g++ ccache clang-format pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libxlsxwriter-dev libxcb1-dev
  # the sparse least squares of the network adjustment (header-only)
  libeigen3-dev
  # run time: Qt platform plugins, the Japanese faces the screens use, Qt's translations
  qt6-qpa-plugins fonts-ipafont-gothic fonts-ipafont-mincho libc-bin qt6-translations-l10n
  # the Japanese locale the translation test runs under
  locales
  # tests and the screen/print checks (Openbox and xprop: the screens under a window manager)
  xvfb xauth xdotool imagemagick poppler-utils openbox x11-utils
  # the exports read back by a real CSV reader and spreadsheet reader
  python3 python3-openpyxl
  # fuzz targets (libFuzzer comes with clang's runtime libraries)
  clang libclang-rt-14-dev
  # benchmarks (bench/run.sh)
  libbenchmark-dev
  # packaging checks
  desktop-file-utils appstream dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The dialogs are tested under a Japanese desktop; generate its locale once if it is missing.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi

# ccache keeps a rebuild after a switch of branch or a fresh clone short; paths below the
# checkout are hashed relative to it, so clones share their cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# Debug information would otherwise put the build folder into every hash.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
fi
cmake --build "$build" -j"$(nproc)"
