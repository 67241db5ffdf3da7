#!/usr/bin/env bash
# Times the file-services walk against find on the same warm tree.
#   benchmarks/run-walk.sh BUILD_DIR [FILES] [RUNS]
# The tree comes from bench-lib.sh.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
source "$(dirname "$0")/bench-lib.sh"
bench=$build/benchmarks/zv_walkbench

# Warm the caches: both runs then read the same cached metadata.
find "$tree" -printf '%s %T@\n' >/dev/null
"$bench" "$tree" >/dev/null

walk_times=() find_times=()
for ((i = 0; i < runs; i++)); do
    walk_times+=("$(seconds "$bench" "$tree")")
    find_times+=("$(seconds find "$tree" -printf '%s %T@\n')")
done
walk=$(printf '%s\n' "${walk_times[@]}" | median)
find=$(printf '%s\n' "${find_times[@]}" | median)
"$bench" "$tree" | tail -n 1
printf 'median of %d runs: walk %.3f s, find -printf %.3f s, ratio walk/find %s\n' \
    "$runs" "$walk" "$find" "$(ratio "$walk" "$find")"
