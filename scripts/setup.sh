#!/usr/bin/env bash
# Installs every Debian package Rhythmora needs to build, test and run.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev libsimdjson-dev libcpp-httplib-dev
  libmpg123-dev libmp3lame-dev libaubio-dev libfftw3-dev libsoxr-dev libkissfft-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libgif-dev libpugixml-dev
  libsdl2-dev libfreetype-dev libstb-dev libgl1-mesa-dev libgles-dev libegl-dev
  libgl1-mesa-dri xvfb xauth fonts-dejavu-core
  libpqxx-dev postgresql
  curl aria2 python3 clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
