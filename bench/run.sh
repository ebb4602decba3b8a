#!/usr/bin/env bash
# Build the benchmarks in Release (a build folder of their own) and print every figure beside its
# baseline from the same run, as a ratio, with its budget. Exits non-zero when a budget is missed.
#   bench/run.sh [build-dir] [repetitions]
# Run ./test.sh once first on a new machine (or let this script install what is missing: it uses
# the same set-up).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
reps="${2:-5}"
"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DKOVANTA_BENCH=ON
# A build folder configured before without benchmarks gets them now.
if ! grep -q '^KOVANTA_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake "$build" -DKOVANTA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)"
fi
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
export QT_LOGGING_RULES='qt.qpa.*=false'
status=0
echo "== Start and memory (separate processes) =="
"$build/bench/procbench" 30 || status=1
echo
echo "== Open, save, record, echo, print (in process, $reps repetitions, medians) =="
"$build/bench/kovanta_bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true || status=1
echo
echo "== Checks and profile (in process, $reps repetitions, medians) =="
"$build/bench/bench_checks" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true || status=1
echo
echo "== Export to CSV and .xlsx (in process, $reps repetitions, medians) =="
"$build/bench/bench_export" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true || status=1
exit $status
