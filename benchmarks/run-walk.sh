#!/usr/bin/env bash
# Times the file-services walk against find on the same warm tree.
#   benchmarks/run-walk.sh BUILD_DIR [FILES] [RUNS]
# The tree is made once by ../shared/tools/make-tree (or $MAKE_TREE) in
# $ZV_BENCH_TREE (default /tmp/zorvane-bench-FILES) and reused afterwards.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
make_tree=${MAKE_TREE:-$here/../shared/tools/make-tree}
tree=${ZV_BENCH_TREE:-/tmp/zorvane-bench-$files}
bench=$build/benchmarks/zv_walkbench

if [ ! -d "$tree" ]; then
    echo "making a tree of $files files in $tree ..."
    "$make_tree" "$tree.tmp" "$files" 1 >/dev/null && mv "$tree.tmp" "$tree"
fi

# Warm the caches: both runs then read the same cached metadata.
find "$tree" -printf '%s %T@\n' >/dev/null
"$bench" "$tree" >/dev/null

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; }

walk_times=() find_times=()
for ((i = 0; i < runs; i++)); do
    walk_times+=("$(seconds "$bench" "$tree")")
    find_times+=("$(seconds find "$tree" -printf '%s %T@\n')")
done
walk=$(printf '%s\n' "${walk_times[@]}" | median)
find=$(printf '%s\n' "${find_times[@]}" | median)
"$bench" "$tree" | tail -n 1
printf 'median of %d runs: walk %.3f s, find -printf %.3f s, ratio walk/find %.3f\n' \
    "$runs" "$walk" "$find" "$(awk -v a="$walk" -v b="$find" 'BEGIN { print a / b }')"
