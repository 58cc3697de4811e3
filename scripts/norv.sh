#!/usr/bin/env bash
# Installs what is missing, builds the engine and starts the client on the built-in data
# in base/. Arguments are passed to norv.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNORV_TESTS=OFF -DNORV_BENCH=OFF \
  -DCMAKE_C_COMPILER=gcc-12 -DCMAKE_CXX_COMPILER=g++-12
cmake --build build/release -j "${NORV_JOBS:-$(nproc)}"
exec build/release/sys/norv "$@"
