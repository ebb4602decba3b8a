#!/usr/bin/env bash
# Build the benchmarks in Release (a build folder of their own) and print every figure beside its
# baseline from the same run, as a ratio, with its budget. Exits 0 when every budget is met, 1
# when one is missed or a figure could not be taken. In-process figures with a budget against a
# baseline are taken in turns with it, pairs times (bench/turns.h).
#   bench/run.sh [build-dir] [repetitions] [start-runs] [open-runs] [pairs]
# On a machine without the benchmark library this first runs scripts/setup.sh (as ./test.sh does),
# which installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
reps="${2:-5}"
startRuns="${3:-30}"
openRuns="${4:-15}"
pairs="${5:-31}"
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed'; then
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DKOVANTA_BENCH=ON
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# A build folder configured before, with or without benchmarks, gets them in Release now.
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^KOVANTA_BENCH:BOOL=ON' "$build/CMakeCache.txt" ||
  ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVANTA_BENCH=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
fi
# Only what the figures need (procbench brings the programs it starts).
cmake --build "$build" -j"$(nproc)" --target kovanta_bench procbench bench_checks bench_export bench_gsi \
  bench_network

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
export QT_LOGGING_RULES='qt.qpa.*=false'
status=0
echo "== Start, memory and opening a file (one process a measurement) =="
"$build/bench/procbench" "$startRuns" "$openRuns" || status=1
echo
echo "== Echo, print (in process, $reps repetitions, medians); save, record, journal (in turns, $pairs pairs) =="
"$build/bench/kovanta_bench" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --pairs="$pairs" || status=1
echo
echo "== Checks and profile (in process, in turns, $pairs pairs) =="
"$build/bench/bench_checks" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --pairs="$pairs" || status=1
echo
echo "== Export to CSV and .xlsx (in process, $reps repetitions, medians) =="
"$build/bench/bench_export" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true || status=1
echo
echo "== Import a GSI file beside opening a level database file, in one loop (for reference; the budget is procbench's) =="
"$build/bench/bench_gsi" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true || status=1
echo
echo "== Adjust a levelling network on a grid beside factorising its normal matrix (in turns, medians) =="
"$build/bench/bench_network" || status=1
if [ $status -eq 0 ]; then
  echo "Every budget met."
else
  echo "A budget was missed or a figure could not be taken (see above)."
fi
exit $status
