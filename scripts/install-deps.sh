#!/usr/bin/env bash
# Installs what building, running and testing Ostrel needs on Debian; any
# arguments name further packages (the fuzzing build's clang).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  libfontconfig-dev fonts-dejavu-core
  googletest libgtest-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev
  tar cpio libarchive-tools gzip bzip2 xz-utils zstd python3
  desktop-file-utils shared-mime-info appstream tzdata libglib2.0-bin
  # ISA-L's inflate, the fastest there is for gzip
  libisal-dev
  # the fast gzip tools, peers of the compressed benchmarks and tests
  isal pigz
  # bzip2 in streams a block each, written and read on every core: a bench peer
  pbzip2
  # renders the manual page in its test
  groff-base
  # lrelease and its CMake functions compile the window's translations
  qt6-l10n-tools
  qt6-tools-dev
  qt6-tools-dev-tools
  # a Wayland compositor and Qt's wayland platform, for the window's test under Weston
  weston
  qt6-wayland
  # the parallel bzip2, a peer of the compressed Create benchmark
  pbzip2
  # GNU time, for the peak memory of the command line's benchmark
  time
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
