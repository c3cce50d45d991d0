#!/usr/bin/env bash
# Installs the Debian packages Stopline needs to build, test and play.
# Runs apt-get through sudo when not root. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libglm-dev
  nlohmann-json3-dev libstb-dev zlib1g-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3 espeak-ng
  # The browser build and its tests: emscripten (its JavaScript optimiser needs acorn), Node,
  # a headless browser with WebGL 2 through SwiftShader, and the ES shader checker.
  emscripten node-acorn nodejs chromium glslang-tools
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

# The browser test drives chromium with playwright-core from npm (it never downloads a browser: it
# runs the chromium installed above).
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [ -f "$web_tests/package.json" ] && [ ! -d "$web_tests/node_modules/playwright-core" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
  fi
  (cd "$web_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
