#!/usr/bin/env bash
# Installs the Debian packages Stopline needs to build, test and play.
# Runs apt-get through sudo when not root. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libglm-dev
  nlohmann-json3-dev libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3 espeak-ng
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
