#!/usr/bin/env bash
# Installs what is missing, builds the engine and starts the client on the built-in data
# in base/. Arguments are passed to norv. Works from any folder.
#
# The programs refuse the superuser. Run as root, the client starts as $NORV_USER (else the
# user sudo came from, else the test command's user norvtest, made if missing), from a
# staged copy that user can reach: a checkout in root's own home (mode 0700) is not.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNORV_TESTS=OFF -DNORV_BENCH=OFF \
  -DCMAKE_C_COMPILER=gcc-12 -DCMAKE_CXX_COMPILER=g++-12
cmake --build build/release -j "${NORV_JOBS:-$(nproc)}"
if [ "$(id -u)" -ne 0 ]; then
  exec build/release/sys/norv "$@"
fi

user=${NORV_USER:-${SUDO_USER:-norvtest}}
[ "$user" != root ] || { echo "norv.sh: NORV_USER must name a user other than root" >&2; exit 1; }
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
stage=$(mktemp -d /tmp/norv-run.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
cp build/release/sys/norv build/release/sys/gamex86_64.so "$stage/"
if [ -d build/release/sys/base ]; then cp -r build/release/sys/base "$stage/"; fi
chmod -R a+rX "$stage"
cd "$stage"
status=0
runuser -u "$user" -- env HOME="$home" "$stage/norv" "$@" || status=$?
exit "$status"
