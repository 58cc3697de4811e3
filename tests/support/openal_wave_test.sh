#!/usr/bin/env bash
# openal_wave_test.sh TONE: the wave-file capture of OpenAL Soft holds the tone TONE plays,
# as sox measures it (a sound test's peer).
set -euo pipefail
here=$(dirname "$0")
out=$(mktemp --suffix=.wav)
trap 'rm -f "$out"' EXIT
"$here/with-openal-wave" "$out" "$1"
stats=$(sox "$out" -n remix 1 stat 2>&1)
echo "$stats"
freq=$(awk -F: '/Rough   frequency/ {gsub(/ /, "", $2); print $2}' <<<"$stats")
len=$(awk -F: '/Length \(seconds\)/ {gsub(/ /, "", $2); print $2}' <<<"$stats")
amp=$(awk -F: '/Maximum amplitude/ {gsub(/ /, "", $2); print $2}' <<<"$stats")
awk -v f="$freq" -v l="$len" -v a="$amp" 'BEGIN { exit !(f > 420 && f < 460 && l >= 0.45 && a > 0.1) }' || {
  echo "expected a 440 Hz tone of at least 0.45 s, got ${freq} Hz, ${len} s, peak ${amp}" >&2
  exit 1
}
