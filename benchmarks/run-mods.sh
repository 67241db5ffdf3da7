#!/usr/bin/env bash
# Times the modified-files walk, filling the sorted list model, against
# find DIR -newermt A ! -newermt B on the same warm tree.
#   benchmarks/run-mods.sh BUILD_DIR [FILES] [RUNS] [FIRST_DAY] [LAST_DAY]
# The default days match about a tenth of the files of make-tree's tree. The tree is
# made once by ../shared/tools/make-tree (or $MAKE_TREE) in $ZV_BENCH_TREE (default
# /tmp/zorvane-bench-FILES) and reused afterwards.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
first=${4:-2019-01-01}
last=${5:-2020-12-31}
here=$(cd "$(dirname "$0")/.." && pwd)
make_tree=${MAKE_TREE:-$here/../shared/tools/make-tree}
tree=${ZV_BENCH_TREE:-/tmp/zorvane-bench-$files}
bench=$build/benchmarks/zv_modbench

if [ ! -d "$tree" ]; then
    echo "making a tree of $files files in $tree ..."
    "$make_tree" "$tree.tmp" "$files" 1 >/dev/null && mv "$tree.tmp" "$tree"
fi

# find's range: after the first day began, up to the end of the last day.
after="$(date -d "$first -1 sec" '+%Y-%m-%d %H:%M:%S')"
until="$last 23:59:59"
findit() { find "$tree" -newermt "$after" ! -newermt "$until"; }
# The same files as the walk lists: hidden directories are not entered, and only
# entries that are no directory count.
findsame() { find "$tree" -name '.*' -type d -prune -o -newermt "$after" ! -newermt "$until" ! -type d -print; }

# Warm the caches: every run then reads the same cached metadata.
findit >/dev/null
"$bench" "$tree" "$first" "$last" >/dev/null

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; }

walk_times=() window_times=() find_times=() same_times=()
for ((i = 0; i < runs; i++)); do
    walk_times+=("$(seconds "$bench" "$tree" "$first" "$last")")
    window_times+=("$(seconds "$bench" --window "$tree" "$first" "$last")")
    find_times+=("$(seconds findit)")
    same_times+=("$(seconds findsame)")
done
walk=$(printf '%s\n' "${walk_times[@]}" | median)
window=$(printf '%s\n' "${window_times[@]}" | median)
found=$(printf '%s\n' "${find_times[@]}" | median)
same=$(printf '%s\n' "${same_times[@]}" | median)
"$bench" "$tree" "$first" "$last"
echo "find -newermt: $(findit | wc -l) entries; the same files as the walk: $(findsame | wc -l)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf 'median of %d runs: walk and model %.3f s, window %.3f s, find -newermt %.3f s, find of the same files %.3f s\n' \
    "$runs" "$walk" "$window" "$found" "$same"
printf 'ratio walk/find %s, window/find %s, walk/find of the same files %s\n' \
    "$(ratio "$walk" "$found")" "$(ratio "$window" "$found")" "$(ratio "$walk" "$same")"
