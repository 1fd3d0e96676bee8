#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12). Idempotent: installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev gzip zip xxd ghostscript
  gcc-h8300-hms binutils-h8300-hms
  gcc-m68k-linux-gnu g++-m68k-linux-gnu gcc-mips-linux-gnu gcc-powerpc-linux-gnu binutils-powerpc-linux-gnu binutils-multiarch gdb-multiarch python3 python3-pyte
  clang
  libiberty-dev libusb-1.0-0-dev
  qt6-base-dev fonts-dejavu-core
  xvfb xauth xdotool x11-apps x11-utils xclip openbox
  sigrok-cli
  ghdl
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
