#!/usr/bin/env bash
# Times the modified-files walk, filling the sorted list model, against
# find DIR -newermt A ! -newermt B on the same warm tree.
#   benchmarks/run-mods.sh BUILD_DIR [FILES] [RUNS] [FIRST_DAY] [LAST_DAY]
# The default days match about a tenth of the files of benchmarks/make-tree's tree.
# The tree comes from bench-lib.sh.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
first=${4:-2019-01-01}
last=${5:-2020-12-31}
source "$(dirname "$0")/bench-lib.sh"
bench=$build/benchmarks/zv_modbench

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
printf 'median of %d runs: walk and model %.3f s, window %.3f s, find -newermt %.3f s, find of the same files %.3f s\n' \
    "$runs" "$walk" "$window" "$found" "$same"
printf 'ratio walk/find %s, window/find %s, walk/find of the same files %s\n' \
    "$(ratio "$walk" "$found")" "$(ratio "$window" "$found")" "$(ratio "$walk" "$same")"
