#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds (default 60) on a scratch
# copy of its seed corpus, several at a time. New findings stay in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${NORV_JOBS:-$(nproc)}
work=build/fuzz/findings
mkdir -p "$work"

targets=$(find build/fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "no fuzz targets built"; exit 1; }

run_one() {
  local bin=$1 seconds=$2 work=$3
  local name=${bin##*/fuzz_}
  local corpus=$work/$name/corpus
  rm -rf "$work/$name"; mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  if "$bin" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name/" -print_final_stats=0 >"$work/$name/log" 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -60 "$work/$name/log"; return 1
  fi
}
export -f run_one
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$work"
