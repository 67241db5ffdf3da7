#!/usr/bin/env bash
# Times both directory-hog walks against du -s on the same warm tree.
#   benchmarks/run-dirhog.sh BUILD_DIR [FILES] [RUNS]
# The tree is made once by ../shared/tools/make-tree (or $MAKE_TREE) in
# $ZV_BENCH_TREE (default /tmp/zorvane-bench-FILES) and reused afterwards.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
make_tree=${MAKE_TREE:-$here/../shared/tools/make-tree}
tree=${ZV_BENCH_TREE:-/tmp/zorvane-bench-$files}
bench=$build/benchmarks/zv_dirhogbench

if [ ! -d "$tree" ]; then
    echo "making a tree of $files files in $tree ..."
    "$make_tree" "$tree.tmp" "$files" 1 >/dev/null && mv "$tree.tmp" "$tree"
fi

# Warm the caches: every run then reads the same cached metadata.
du -s "$tree" >/dev/null
"$bench" "$tree" both >/dev/null

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; }

# The three are timed in turns, so a slow moment of the machine hits each alike.
all_times=() main_times=() du_times=()
for ((i = 0; i < runs; i++)); do
    all_times+=("$(seconds "$bench" "$tree" all)")
    main_times+=("$(seconds "$bench" "$tree" main)")
    du_times+=("$(seconds du -s "$tree")")
done
all=$(printf '%s\n' "${all_times[@]}" | median)
main=$(printf '%s\n' "${main_times[@]}" | median)
du=$(printf '%s\n' "${du_times[@]}" | median)
"$bench" "$tree" both
printf 'median of %d runs: all directories %.3f s, main directories %.3f s, du -s %.3f s\n' "$runs" "$all" "$main" "$du"
printf 'ratio all/du %.3f, main/du %.3f\n' \
    "$(awk -v a="$all" -v b="$du" 'BEGIN { print a / b }')" "$(awk -v a="$main" -v b="$du" 'BEGIN { print a / b }')"
