#!/usr/bin/env bash
# Fuzzes the relay's message decoder with libFuzzer (clang, with address and
# undefined-behaviour sanitizers) for SECONDS (default 600), starting from the
# seeds in fuzz/relay/corpus. New inputs and any crash go to a scratch folder
# (printed at the end); the seeds in the repository are left as they are.
#
#   fuzz/relay/run.sh [SECONDS] [WORK_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-600}
work=${2:-$(mktemp -d)}
build="${BF_FUZZ_BUILD_DIR:-$root/build-fuzz}"
command -v clang++ >/dev/null || { echo "run.sh: clang++ is not installed (scripts/setup installs it)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBF_FUZZ=ON \
    -DBF_BUILD_TESTS=OFF -DBF_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_relay >/dev/null
mkdir -p "$work/corpus"
cp -n "$root"/fuzz/relay/corpus/* "$work/corpus/" 2>/dev/null || true
"$build/fuzz/relay/fuzz_relay" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus"
echo "run.sh: corpus and artifacts in $work"
