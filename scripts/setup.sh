#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent:
# the package lists are refreshed once, and only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl
  nlohmann-json3-dev
  python3
  libsystemd-dev dbus-daemon
  qt6-base-dev xvfb xauth xdotool fonts-dejavu-core fonts-liberation2
)

# The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)

# The window's toolkit, and fonts with the letters of every language table:
# Latin, Greek, Cyrillic, Hebrew and Arabic (DejaVu), Arial's metrics
# (Liberation), Thai (Garuda), simplified and traditional Chinese (WenQuanYi).
packages+=(
  qt6-base-dev
  fonts-dejavu-core fonts-liberation2 fonts-tlwg-garuda fonts-wqy-microhei
  lintian
)

# Native Wayland (the platform plugin, and a headless compositor for its test),
# the accessibility headers, and the AppStream validator of the package test.
packages+=(qt6-wayland weston appstream qt6-base-private-dev)

# A small window manager: the window's keyboard test runs under one, as on a desktop.
packages+=(openbox)

# The Windows build: the posix-threads MinGW-w64 compiler, libgcrypt for its
# crypto primitives, Wine to run its tests (wine64 for the programs, wine for
# the tools beside it), osslsigncode to sign a release and to test a signed one.
packages+=(g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev wine wine64 osslsigncode)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
