#!/usr/bin/env bash
# Install what is missing, build, and run every test. Exits non-zero on any failure.
# KOVANTA_SANITIZE=1 adds a second pass of the whole suite built with ASan + UBSan.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j"$(nproc)"
if [ "${KOVANTA_SANITIZE:-0}" = "1" ]; then
  "$here/scripts/setup.sh" "$here/build-asan" -DKOVANTA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j"$(nproc)"
fi
