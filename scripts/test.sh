#!/usr/bin/env bash
# Installs what is missing, builds the engine with AddressSanitizer and UBSan, checks the
# structure of its libraries, runs the whole test suite, runs the threaded tests under
# ThreadSanitizer, then builds the fuzz targets with clang-14 and runs each one briefly on
# its seed corpus. Warnings are errors.
# Any failure fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${NORV_JOBS:-$(nproc)}

./scripts/install-deps.sh

# Programs refuse the superuser: tests that start them run them as this user.
if [ "$(id -u)" -eq 0 ]; then
  id norvtest >/dev/null 2>&1 || useradd --create-home --shell /bin/bash norvtest
  export NORV_TEST_USER=norvtest
fi

cmake -G Ninja -S . -B build/asan -DNORV_SANITIZE=ON -DNORV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc-12 -DCMAKE_CXX_COMPILER=g++-12
cmake --build build/asan -j "$jobs"

# The libraries point one way: no circle, no doubled link line, no link options that force
# objects in, no private or stand-in header included from below.
python3 scripts/check-structure.py . build/asan

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

# Threads, locks, trigger events, the print locks and the programs' start and quit under
# ThreadSanitizer: a data race fails the run.
cmake -G Ninja -S . -B build/tsan -DNORV_TSAN=ON -DNORV_WERROR=ON -DNORV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/tsan -j "$jobs" --target test_tsan norv norvded norv_game
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir build/tsan -L tsan -j "$jobs" --output-on-failure --timeout 600

# Fuzz targets: a bounded run each, on a scratch copy of the corpus.
cmake -G Ninja -S . -B build/fuzz -DNORV_FUZZ=ON -DNORV_WERROR=ON -DNORV_TESTS=OFF -DNORV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j "$jobs"
./scripts/fuzz.sh "${NORV_FUZZ_SECONDS:-8}"
echo "all tests passed"
