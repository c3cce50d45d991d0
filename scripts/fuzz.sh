#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 600) on its seed corpus.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi
seconds=${1:-600}; shift || true
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(scene_loader_fuzz pref_file_fuzz scenario_parser_fuzz)
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc)"
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/${t%_fuzz}
  work=build/fuzz/corpus-${t%_fuzz}
  mkdir -p "$work"
  echo "== $t for ${seconds}s"
  build/fuzz/"$t" "$work" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
done
